# A throwaway IMAP server on loopback: implicit TLS and STARTTLS with a
# certificate of its own, users alice and bob in a passwd-file, Maildir
# storage, special-use mailboxes. Exports ZERANT_TEST_IMAP_PORT (TLS),
# ZERANT_TEST_IMAP_STARTTLS_PORT, ZERANT_TEST_IMAP_USER/_PASSWORD, the
# certificate as ZERANT_TEST_IMAP_CA, and ZERANT_TEST_IMAP_CONF for doveadm.
# A second, narrow instance offers neither IDLE, MOVE, UIDPLUS nor
# SPECIAL-USE: ZERANT_TEST_IMAP_SCHMAL_PORT (TLS) and
# ZERANT_TEST_IMAP_SCHMAL_STARTTLS_PORT. On both STARTTLS ports login is
# disabled until the handshake.

peer_imap_frei() {
  local p
  for p in $(seq "$1" $(($1 + 200))); do
    peer_port_open "$p" || { echo "$p"; return 0; }
  done
  return 1
}

# Writes the configuration of one instance into $1/dovecot.conf: TLS port
# $2, STARTTLS port $3, the capability list after login $4 (empty: the
# server's own). Tests that stop and restart a server of their own write
# theirs with it too (same certificate and users).
peer_imap_konfig() {
  local run=$1 tls=$2 starttls=$3 faehigkeiten=$4 zert="$ZERANT_PEER_RUN/imap"
  mkdir -p "$run"/{run,state,mail,home}
  chown nobody:nogroup "$run"/{mail,home}
  cat > "$run/dovecot.conf" <<CONF
protocols = imap
listen = 127.0.0.1
base_dir = $run/run
state_dir = $run/state
instance_name = dovecot-zerant-$$-$(basename "$run")
log_path = $run/dovecot.log
ssl = yes
ssl_cert = <$zert/cert.pem
ssl_key = <$zert/key.pem
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain login
first_valid_uid = 1
mail_location = maildir:$run/mail/%u
default_login_user = dovenull
default_internal_user = dovecot
${faehigkeiten:+imap_capability = $faehigkeiten}
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $zert/users
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$run/home/%u
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox Drafts {
    special_use = \\Drafts
    auto = subscribe
  }
  mailbox Sent {
    special_use = \\Sent
    auto = subscribe
  }
  mailbox Trash {
    special_use = \\Trash
    auto = subscribe
  }
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $starttls
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $tls
    ssl = yes
  }
}
CONF
}

# Writes the configuration of one instance (see peer_imap_konfig) and starts it.
peer_imap_instanz() {
  local run=$1 tls=$2
  peer_imap_konfig "$@"
  dovecot -F -c "$run/dovecot.conf" > "$run/stdout.log" 2>&1 &
  PEER_PIDS+=($!)
  peer_wait_for dovecot peer_port_open "$tls"
}

peer_start_imap() {
  local run="$ZERANT_PEER_RUN/imap"
  mkdir -p "$run"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$run/key.pem" -out "$run/cert.pem" -days 30 \
    -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 >/dev/null 2>&1 || return 1
  printf 'alice:{PLAIN}alicepw::::::\nbob:{PLAIN}bobpw::::::\n' > "$run/users"
  chgrp dovecot "$run/users"; chmod 640 "$run/users"
  local tls starttls schmal schmalStarttls
  tls=$(peer_imap_frei 19930) || return 1
  starttls=$(peer_imap_frei 14300) || return 1
  peer_imap_instanz "$run/voll" "$tls" "$starttls" "" || return 1
  schmal=$(peer_imap_frei $((tls + 1))) || return 1
  schmalStarttls=$(peer_imap_frei $((starttls + 1))) || return 1
  peer_imap_instanz "$run/schmal" "$schmal" "$schmalStarttls" \
    "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE LITERAL+ NAMESPACE UNSELECT CHILDREN" || return 1
  export ZERANT_TEST_IMAP_PORT=$tls
  export ZERANT_TEST_IMAP_STARTTLS_PORT=$starttls
  export ZERANT_TEST_IMAP_SCHMAL_PORT=$schmal
  export ZERANT_TEST_IMAP_SCHMAL_STARTTLS_PORT=$schmalStarttls
  export ZERANT_TEST_IMAP_USER=alice
  export ZERANT_TEST_IMAP_PASSWORD=alicepw
  export ZERANT_TEST_IMAP_CA="$run/cert.pem"
  export ZERANT_TEST_IMAP_CONF="$run/voll/dovecot.conf"
}

PEER_STARTERS+=(peer_start_imap)
