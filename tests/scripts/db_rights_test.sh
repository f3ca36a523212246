#!/usr/bin/env bash
# scripts/db: a deployment's user (--user-database, as scripts/run starts the
# demo) works in its database and nowhere else, also when the data folder
# was first started for tests with wider rights; nobody may grant rights.
set -uo pipefail
root=$1
dir=$(mktemp -d /tmp/db-rights-test-XXXXXX)
trap '"$root/scripts/db" stop "$dir"; rm -rf "$dir"' EXIT
failures=0

as_user() {
  mariadb --no-defaults --protocol=tcp -h "$POKLADNA_TEST_DB_HOST" -P "$POKLADNA_TEST_DB_PORT" \
    -u "$POKLADNA_TEST_DB_USER" -p"$POKLADNA_TEST_DB_PASSWORD" -N -e "$1" 2>&1
}
expect() {  # expect ok|refused WHAT SQL
  local want=$1 what=$2 sql=$3 out status
  out=$(as_user "$sql"); status=$?
  if [[ $want == ok && $status -ne 0 ]] || [[ $want == refused && $status -eq 0 ]]; then
    echo "FAIL: $what: expected $want, got status $status: $out"
    failures=$((failures + 1))
  fi
}

"$root/scripts/db" start "$dir" >/dev/null || exit 1
set -a; . "$dir/env"; set +a
expect ok "test user makes a database" "create database scratch; drop database scratch"

# The same data folder started again for a deployment.
"$root/scripts/db" start "$dir" --user-database demo >/dev/null || exit 1
"$root/scripts/db" schema "$dir" demo || exit 1
"$root/scripts/db" sql "$dir" -e "create database other" || exit 1
expect ok "table in its database" "create table demo.t (i int primary key); insert into demo.t values (1); drop table demo.t"
expect ok "the cash book" "select count(*) from demo.pokladna"
expect refused "another database" "select 1 from other.nothing union select 1"
expect refused "a table in another database" "create table other.t (i int)"
expect refused "a new database" "create database more"
expect refused "the user table" "select count(*) from mysql.user"
expect refused "rights for others" "grant select on demo.* to 'pokladna'@'localhost'"
expect refused "a new user" "create user 'spy'@'%' identified by 'x'"
grants=$(as_user "show grants")
if grep -q 'ON \*\.\*' <<<"$grants" && grep 'ON \*\.\*' <<<"$grants" | grep -vq '^GRANT USAGE ON'; then
  echo "FAIL: rights on every database: $grants"; failures=$((failures + 1))
fi
if grep -q 'WITH GRANT OPTION' <<<"$grants"; then
  echo "FAIL: may grant: $grants"; failures=$((failures + 1))
fi
[[ $failures -eq 0 ]] && echo "all checks passed"
exit $((failures > 0))
