#!/usr/bin/env bash
# scripts/db --tls: the server offers TLS with a certificate for 127.0.0.1 of
# a CA of its own, the CA's key is not left behind, and a restart without
# the option keeps TLS on.
set -uo pipefail
root=$1
dir=$(mktemp -d /tmp/db-tls-test-XXXXXX)
trap '"$root/scripts/db" stop "$dir"; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cipher() {  # cipher of a verified connection to HOST with CA
  mariadb --no-defaults --protocol=tcp -h "$1" -P "$POKLADNA_TEST_DB_PORT" -u "$POKLADNA_TEST_DB_USER" \
    -p"$POKLADNA_TEST_DB_PASSWORD" --ssl --ssl-ca="$2" --ssl-verify-server-cert -N -B \
    -e "show session status like 'Ssl_cipher'" 2>&1
}

"$root/scripts/db" start "$dir" --tls >/dev/null || exit 1
set -a; . "$dir/env"; set +a
[[ ${POKLADNA_TEST_DB_SSLCA:-} == "$dir/tls/ca.pem" ]] || fail "env names no CA: ${POKLADNA_TEST_DB_SSLCA:-}"
out=$(cipher 127.0.0.1 "$POKLADNA_TEST_DB_SSLCA")
grep -q '^Ssl_cipher.[A-Z0-9_-]' <<<"$out" || fail "no verified TLS to 127.0.0.1: $out"
[[ -z $(find "$dir/tls" -name '*ca-key*' -o -name '*.srl' -o -name '*.csr') ]] || fail "the CA's key or scraps stay: $(ls "$dir/tls")"
[[ $(stat -c %a "$dir/tls/server-key.pem") == 600 ]] || fail "the server's key is readable by others"
openssl verify -CAfile "$dir/tls/ca.pem" "$dir/tls/server.pem" >/dev/null || fail "the certificate is not of the CA"

# Another CA's file does not verify the server.
other=$(mktemp -d)
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Other CA" -keyout "$other/key.pem" \
  -out "$other/ca.pem" >/dev/null 2>&1
out=$(cipher 127.0.0.1 "$other/ca.pem") && fail "a foreign CA was accepted: $out"
rm -rf "$other"

"$root/scripts/db" stop "$dir"
"$root/scripts/db" start "$dir" >/dev/null || exit 1
set -a; . "$dir/env"; set +a
out=$(cipher 127.0.0.1 "$dir/tls/ca.pem")
grep -q '^Ssl_cipher.[A-Z0-9_-]' <<<"$out" || fail "TLS is gone after a restart: $out"
[[ ${POKLADNA_TEST_DB_SSLCA:-} == "$dir/tls/ca.pem" ]] || fail "env lost the CA after a restart"
[[ $failures -eq 0 ]] && echo "all checks passed"
exit $((failures > 0))
