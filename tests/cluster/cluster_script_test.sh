#!/usr/bin/env bash
# scripts/cluster on the running test cluster: starting it again changes
# nothing, each node answers the user on its own port as one of three, and
# the loaded schema gives every table a primary key.
set -uo pipefail
root=$1
dir=${POKLADNA_CLUSTER_DIR:?run through scripts/test or export the variables of the cluster folder\'s env}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

as_user() {  # as_user PORT SQL
  mariadb --no-defaults --protocol=tcp -h "$POKLADNA_CLUSTER_HOST" -P "$1" -u "$POKLADNA_CLUSTER_USER" \
    -p"$POKLADNA_CLUSTER_PASSWORD" -N -B -e "$2" 2>&1
}

before=$(cat "$dir/env")
"$root/scripts/cluster" start "$dir" >/dev/null || fail "a second start failed"
[[ $(cat "$dir/env") == "$before" ]] || fail "a second start changed $dir/env"
[[ $("$root/scripts/cluster" env "$dir") == "$before" ]] || fail "scripts/cluster env differs from $dir/env"

read -r -a ports <<<"$POKLADNA_CLUSTER_PORTS"
[[ ${#ports[@]} -eq 3 ]] || fail "three ports expected, got: $POKLADNA_CLUSTER_PORTS"
declare -A seen=()
for port in "${ports[@]}"; do
  size=$(as_user "$port" "show status like 'wsrep_cluster_size'" | awk '{print $2}')
  [[ $size == 3 ]] || fail "the node on port $port sees a cluster of '$size'"
  seen[$(as_user "$port" "select @@wsrep_node_name")]=1
done
[[ ${#seen[@]} -eq 3 ]] || fail "the three ports reach ${#seen[@]} distinct nodes"

keyless=$(as_user "${ports[1]}" "select group_concat(t.table_name) from information_schema.tables t
  where t.table_schema = '$POKLADNA_CLUSTER_DATABASE' and not exists (select 1 from
  information_schema.table_constraints c where c.table_schema = t.table_schema
  and c.table_name = t.table_name and c.constraint_type = 'PRIMARY KEY')")
[[ $keyless == NULL ]] || fail "tables without a primary key: $keyless"

exit $((failures > 0))
