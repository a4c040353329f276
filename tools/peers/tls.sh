# A test certificate authority and server certificates made with openssl
# (valid, self-signed, expired, for another name), one `openssl s_server` per
# certificate, and an HTTPS server with config-v1.1 documents for the
# autoconfiguration tests. Clients trust the authority through SSL_CERT_FILE,
# which the tests point at ZERANT_TEST_TLS_CA.

peer_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Idempotent: the SMTP peer needs the certificates too and may start first.
peer_tls_certs() {
  local d="$ZERANT_PEER_RUN/tls"
  [ -f "$d/gueltig.pem" ] && return 0
  mkdir -p "$d"
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${key[@]}" -keyout "$d/ca.key" -out "$d/ca.pem" -days 30 -subj "/CN=Zerant Test-CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null || return 1
  local names="DNS:localhost,IP:127.0.0.1"
  local dom
  for dom in eins zwei drei vier fuenf sechs; do names="$names,DNS:$dom.test,DNS:autoconfig.$dom.test"; done
  names="$names,DNS:db.test"
  openssl req -new "${key[@]}" -keyout "$d/gueltig.key" -out "$d/gueltig.csr" -subj /CN=localhost \
    -addext "subjectAltName=$names" 2>/dev/null || return 1
  openssl x509 -req -in "$d/gueltig.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial -days 30 \
    -copy_extensions copy -out "$d/gueltig.pem" 2>/dev/null || return 1
  openssl req -new "${key[@]}" -keyout "$d/falschername.key" -out "$d/falschername.csr" -subj /CN=falsch.example \
    -addext subjectAltName=DNS:falsch.example 2>/dev/null || return 1
  openssl x509 -req -in "$d/falschername.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial -days 30 \
    -copy_extensions copy -out "$d/falschername.pem" 2>/dev/null || return 1
  openssl req -x509 "${key[@]}" -keyout "$d/selbst.key" -out "$d/selbst.pem" -days 30 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null || return 1
  # openssl x509 cannot date a certificate in the past; openssl ca can.
  cat > "$d/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $d/index.txt
new_certs_dir = $d
serial = $d/serial
default_md = sha256
policy = politik
copy_extensions = copy
[politik]
commonName = supplied
CNF
  : > "$d/index.txt"; echo 1000 > "$d/serial"
  openssl req -new "${key[@]}" -keyout "$d/abgelaufen.key" -out "$d/abgelaufen.csr" -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null || return 1
  openssl ca -batch -notext -config "$d/ca.cnf" -cert "$d/ca.pem" -keyfile "$d/ca.key" -in "$d/abgelaufen.csr" \
    -out "$d/abgelaufen.pem" -startdate 20200101000000Z -enddate 20200201000000Z 2>/dev/null || return 1
  export ZERANT_TEST_TLS_DIR="$d"
  export ZERANT_TEST_TLS_CA="$d/ca.pem"
}

peer_start_tls() {
  peer_tls_certs || return 1
  local d="$ZERANT_PEER_RUN/tls" art port var
  for art in gueltig selbst abgelaufen falschername; do
    port=$(peer_free_port)
    openssl s_server -quiet -www -accept "127.0.0.1:$port" -cert "$d/$art.pem" -key "$d/$art.key" \
      < /dev/null > "$d/s_server-$art.log" 2>&1 &
    PEER_PIDS+=($!)
    peer_wait_for "s_server $art" peer_port_open "$port" || return 1
    var="ZERANT_TEST_TLS_PORT_${art^^}"
    export "$var=$port"
  done

  port=$(peer_free_port)
  /usr/bin/python3 -W ignore "$ROOT/mail/net/tests/autoconfig_server.py" --port "$port" --cert "$d/gueltig.pem" \
    --key "$d/gueltig.key" > "$d/https.log" 2>&1 &
  PEER_PIDS+=($!)
  peer_wait_for "autoconfig https" peer_port_open "$port" || return 1
  export ZERANT_TEST_HTTPS_PORT="$port"
}

PEER_STARTERS+=(peer_start_tls)
