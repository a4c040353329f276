# SMTP submission with python3-aiosmtpd (mail/net/tests/smtpd.py): STARTTLS
# required on one port, implicit TLS on another (PLAIN and LOGIN), implicit
# TLS with LOGIN only, and a plain server without STARTTLS. Recipients whose
# local part begins with "abgelehnt" and messages holding "ABLEHNEN" are
# refused; every accepted message is saved in ZERANT_TEST_SMTP_OUT.

peer_start_smtp() {
  peer_tls_certs || return 1
  local d="$ZERANT_PEER_RUN/smtp"
  mkdir -p "$d/out"
  local p1 p2 p3 p4
  p1=$(peer_free_port); p2=$(peer_free_port); p3=$(peer_free_port); p4=$(peer_free_port)
  /usr/bin/python3 -W ignore "$ROOT/mail/net/tests/smtpd.py" --starttls-port "$p1" --tls-port "$p2" \
    --login-port "$p3" --plain-port "$p4" --cert "$ZERANT_TEST_TLS_DIR/gueltig.pem" \
    --key "$ZERANT_TEST_TLS_DIR/gueltig.key" --out "$d/out" --user alice --password 'geheim: Kennwort' \
    > "$d/log" 2>&1 &
  PEER_PIDS+=($!)
  local p
  for p in "$p1" "$p2" "$p3" "$p4"; do peer_wait_for smtpd peer_port_open "$p" || return 1; done
  export ZERANT_TEST_SMTP_STARTTLS_PORT="$p1" ZERANT_TEST_SMTP_TLS_PORT="$p2" ZERANT_TEST_SMTP_LOGIN_PORT="$p3"
  export ZERANT_TEST_SMTP_PLAIN_PORT="$p4" ZERANT_TEST_SMTP_OUT="$d/out"
  export ZERANT_TEST_SMTP_USER=alice ZERANT_TEST_SMTP_PASSWORD='geheim: Kennwort'
}

PEER_STARTERS+=(peer_start_smtp)
