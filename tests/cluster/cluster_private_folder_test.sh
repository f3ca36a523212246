#!/usr/bin/env bash
# scripts/cluster in a folder that lies in a folder only its owner may enter
# (a clone in root's home or in a mktemp -d folder): the nodes, which run as
# mysql, still start and join, the private folder stays private, and
# "remove" leaves nothing behind.
set -uo pipefail
root=$1
private=$(mktemp -d /tmp/cluster-private-test-XXXXXX)
dir=$private/clone/build/test-cluster
trap '"$root/scripts/cluster" remove "$dir" >/dev/null 2>&1; rm -rf "$private"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ $(stat -c %a "$private") == 700 ]] || { echo "mktemp -d made $(stat -c %a "$private"), not 700"; exit 1; }
mkdir -p "$dir"
"$root/scripts/cluster" start "$dir" >/dev/null || { fail "the start failed"; exit 1; }

for n in 1 2 3; do
  size=$("$root/scripts/cluster" sql "$dir" "$n" -N -B -e "show status like 'wsrep_cluster_size'" | awk '{print $2}')
  [[ $size == 3 ]] || fail "node $n sees a cluster of '$size'"
  datadir=$("$root/scripts/cluster" sql "$dir" "$n" -N -B -e "select @@datadir")
  owner=$(stat -c %U "$datadir")
  [[ $owner == mysql ]] || fail "node $n keeps its data in $datadir, owned by $owner"
done
. "$dir/env"
read -r -a ports <<<"$POKLADNA_CLUSTER_PORTS"
rows=$(mariadb --no-defaults --protocol=tcp -h "$POKLADNA_CLUSTER_HOST" -P "${ports[2]}" -u "$POKLADNA_CLUSTER_USER" \
  -p"$POKLADNA_CLUSTER_PASSWORD" -N -B -e "select count(*) from $POKLADNA_CLUSTER_DATABASE.pokladna" 2>&1)
[[ $rows == 0 ]] || fail "the schema is not on node 3: $rows"
[[ $(stat -c %a "$private") == 700 ]] || fail "the private folder was opened: $(stat -c %a "$private")"

# The data outside the private folder goes with the cluster.
held=$(for n in 1 2 3; do "$root/scripts/cluster" sql "$dir" "$n" -N -B -e "select @@datadir"; done)
"$root/scripts/cluster" remove "$dir" || fail "remove failed"
[[ ! -e $dir ]] || fail "$dir is still there"
for datadir in $held; do
  [[ ! -e $datadir ]] || fail "$datadir is still there"
  case $datadir in
    "$private"/*) ;;
    *) [[ ! -e $(dirname "$(dirname "$datadir")") ]] || fail "the folder of $datadir is still there" ;;
  esac
done

exit $((failures > 0))
