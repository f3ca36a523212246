#!/bin/sh
# setuptilo @VERSION@
# build-time: @BUILD_TIME@
# The update installer of the cash register (tilo05), started by it as
#   setuptilo.exe /DIR="<program folder>/" [/NOSTART]
# Lines 2 and 3 are read by the cash register before it starts this file;
# the maker's signature covers them with the rest. The payload, a tar.gz of
# the program files and their SHA256SUMS, begins right after this script.
set -u
payload_offset=@OFFSET@
version='@VERSION@'
built='@BUILD_TIME@'
self=$0

dir=
start=1
log=
locked=0
stage=

say() {
  echo "setuptilo: $*" >&2
  [ -n "$log" ] || return 0
  mkdir -p "${log%/*}" 2>/dev/null
  printf '%s - %s\n' "$(date '+%d.%m.%Y %H:%M:%S')" "$*" >>"$log" 2>/dev/null
}

start_program() {
  [ -z "$stage" ] || rm -rf "$stage"
  # Our lock must go first, or the program would find itself still running.
  [ "$locked" = 1 ] && exec 9<&-
  locked=0
  [ "$start" = 1 ] && [ -x "$dir/tilo05" ] || return 0
  (cd "$dir" && exec ./tilo05) </dev/null >/dev/null 2>&1 &
  say "Pokladna spuštěna znovu (pid $!)."
}

# Nothing of the folder has been changed yet: say why, start the program as
# it was, and end.
give_up() {
  say "Aktualizace na verzi $version (sestavení $built) se neprovedla: $*. Nic nebylo změněno."
  start_program
  exit 1
}

for arg in "$@"; do
  case $arg in
    /DIR=*) dir=${arg#/DIR=} ;;
    /NOSTART) start=0 ;;
    *) echo "setuptilo: neznámý parametr $arg" >&2; exit 2 ;;
  esac
done
# As a Windows command line would leave them.
case $dir in \"*\") dir=${dir#\"}; dir=${dir%\"} ;; esac
while [ "${dir%/}" != "$dir" ] && [ "$dir" != / ]; do dir=${dir%/}; done
if [ -z "$dir" ] || [ ! -d "$dir" ]; then
  echo "setuptilo: použití: setuptilo.exe /DIR=\"<složka programu>/\" (složka \"$dir\" neexistuje)" >&2
  exit 2
fi
log=$dir/../updlog/pokladna.log

# The cash register of this folder holds its lock until it has ended; we
# hold it while the files change, so that no start sees half of them.
lock=$dir/tilo05.lock
if ! (: >>"$lock") 2>/dev/null; then
  give_up "do složky $dir nelze zapisovat"
fi
exec 9<"$lock"
locked=1
flock -w 600 9 || give_up "pokladna ze složky $dir neskončila do 10 minut"

# What an install cut short left behind.
rm -rf "$dir"/.setuptilo.??????
# Beside the files, on the same file system, so that each rename below
# replaces a file whole.
stage=$(mktemp -d "$dir/.setuptilo.XXXXXX" 2>/dev/null) || give_up "do složky $dir nelze zapisovat"
trap 'rm -rf "$stage"' EXIT
tail -c +$((payload_offset + 1)) "$self" | tar -xzf - -C "$stage" --no-same-owner 2>/dev/null ||
  give_up "obsah instalátoru je poškozen nebo jej nelze rozbalit (místo na disku?)"
[ -f "$stage/SHA256SUMS" ] || give_up "obsah instalátoru je poškozen (chybí SHA256SUMS)"
(cd "$stage" && sha256sum --quiet --strict -c SHA256SUMS) >/dev/null 2>&1 ||
  give_up "obsah instalátoru je poškozen (kontrolní součty nesouhlasí)"
files=$(sed 's/^[0-9a-f]\{64\} [ *]//' "$stage/SHA256SUMS")
for f in $files; do
  case $f in */* | .* | SHA256SUMS) give_up "obsah instalátoru je poškozen (soubor $f)" ;; esac
done
case " $(echo $files) " in *" tilo05 "*) ;; *) give_up "obsah instalátoru je poškozen (chybí tilo05)" ;; esac

# The program's time is its version: the build time, so that the next
# check finds nothing newer.
touch -d "$built" "$stage/tilo05" || give_up "čas souboru tilo05 nelze nastavit"
sync "$stage"/* 2>/dev/null || sync
# tilo05 last: an install cut short leaves the old program, whose next start
# finds the update again and repeats it.
for f in $files; do
  [ "$f" = tilo05 ] && continue
  if ! mv -f "$stage/$f" "$dir/$f"; then
    say "Aktualizace na verzi $version nedokončena: soubor $f nelze nahradit; tilo05 zůstává v dosavadní verzi a příští start aktualizaci zopakuje."
    start_program
    exit 1
  fi
done
mv -f "$stage/tilo05" "$dir/tilo05" || give_up "soubor tilo05 nelze nahradit"
sync "$dir" 2>/dev/null || sync
say "Nainstalována verze $version (sestavení $built) do složky $dir."
start_program
exit 0
