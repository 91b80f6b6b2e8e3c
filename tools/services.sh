# Private services for the tests, each started in a folder of its own and stopped by its PID.
# Source this file, then call `services_start` and `services_stop`. Adding a service is a start
# function that records its PID in $SERVICES_DIR/<name>.pid and exports what the tests read.
#
# A service that is missing or cannot start is an error (the tests that need it would fail).
# STATION_TEST_SKIP_SERVICES=1 makes it a warning instead, and those tests are skipped.
#
# The services run in $SERVICES_DIR: a folder that the caller names (one of its own, made here when
# it is missing), or a new one that `services_make_folder` makes. The functions refuse a folder that
# is a link, another user's or one that other users may write to, and a name holding "..", since they
# replace and remove its cups/, postgres/ and runtime/ and stop the processes its PID files name.
# tools/test and tools/demo make their own: a SERVICES_DIR they inherit may name any folder.

# A new folder for the services of a run of `kind` (services, demo), made by mktemp so that nobody
# else can have made it first, whatever they know of the name. The system's temporary folder, not
# $TMPDIR: the services' own users (postgres, lp) must be able to pass through every folder above.
services_make_folder() {  # kind
  SERVICES_DIR=$(mktemp -d "/tmp/weighing-station-$1.XXXXXXXX") || return 1
  chmod 755 "$SERVICES_DIR"
}

# $SERVICES_DIR written without "//", "/." components or trailing slashes, by the name alone (no link
# is followed): "link/", "link/." and "link//." would all be taken for the folder the link leads to.
_services_folder_name() {
  local d=${SERVICES_DIR:-}
  while [[ $d == *//* ]]; do d=${d//\/\//\/}; done
  while [[ $d == */./* ]]; do d=${d//\/.\//\/}; done
  while [[ $d == ./?* ]]; do d=${d#./}; done
  [[ $d == */. ]] && d=${d%.}
  while [[ $d == */ ]]; do d=${d%/}; done
  SERVICES_DIR=$d
}

# Fails, saying why, when $SERVICES_DIR is not this user's own real folder (or a name still free),
# or when others may write to it: they could put there a PID file that has a process of their
# choosing stopped, or a postgres/ or runtime/ of theirs to be removed.
_services_folder_ok() {
  _services_folder_name
  local d=$SERVICES_DIR
  if [ -z "$d" ]; then
    echo "error: no services' folder: SERVICES_DIR is empty" >&2
    return 1
  fi
  # "link/sub/.." leads through the link; what a ".." leads to is not told by the name.
  if [[ /$d/ == */../* ]]; then
    echo "error: the services' folder $d has \"..\" in its name, which may lead through a link; it is not used" >&2
    return 1
  fi
  if [ -L "$d" ]; then
    echo "error: the services' folder $d is a link; it is not used, and nothing is removed through it" >&2
    return 1
  fi
  [ -e "$d" ] || return 0
  if [ ! -d "$d" ]; then
    echo "error: the services' folder $d is not a folder" >&2
    return 1
  fi
  if [ ! -O "$d" ]; then
    echo "error: the services' folder $d belongs to $(stat -c %U -- "$d"), not to $(id -un); it is not used" >&2
    return 1
  fi
  local mode
  mode=$(stat -c %a -- "$d") || return 1
  if (( 8#$mode & 8#022 )); then
    printf "error: the services' folder %s may be written by other users (mode %04o); it is not used, since %s\n" \
      "$d" "$((8#$mode))" "they could put there what the services stop or remove" >&2
    return 1
  fi
}

# $SERVICES_DIR, made when missing, once it is known to be this user's own.
_services_folder_ready() {
  _services_folder_ok || return 1
  # Made writable by its owner alone whatever the umask (the folders above it too), or the check
  # below would refuse it.
  (umask 022 && mkdir -p -- "$SERVICES_DIR") || return 1
  # Checked again: another user may have put something at a free name meanwhile.
  _services_folder_ok
}

# Fails, saying so, when $SERVICES_DIR/<name> is a link: a service's folder is never used or
# removed through one.
_services_not_a_link() {  # name
  [ -L "$SERVICES_DIR/$1" ] || return 0
  echo "error: $SERVICES_DIR/$1 is a link, not the services' own folder; it is left as it is" >&2
  return 1
}

# Removes $SERVICES_DIR/<name>, a folder of the services'.
_services_clear() {  # name
  _services_not_a_link "$1" && rm -rf -- "${SERVICES_DIR:?}/$1"
}

# A TCP port on loopback that nothing listens on now (a refused connection).
_services_free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}

# Reports a service that cannot be had; fails unless the developer chose to do without.
_services_missing() {  # what went wrong
  if [ "${STATION_TEST_SKIP_SERVICES:-}" = 1 ]; then
    echo "warning: $1; STATION_TEST_SKIP_SERVICES=1, so the tests that need it are skipped" >&2
    return 0
  fi
  echo "error: $1. Install what is missing (tools/install-deps.sh), or set STATION_TEST_SKIP_SERVICES=1" >&2
  echo "to run the other tests without it." >&2
  return 1
}

_services_kill() {  # name
  _services_folder_ok || return 1
  local pidfile=$SERVICES_DIR/$1.pid
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

# A private CUPS scheduler listening on a socket in its own folder. Tests add their own raw queues.
start_cups() {
  command -v cupsd >/dev/null || { _services_missing "cupsd is not installed"; return; }
  _services_folder_ready || return 1
  local d=$SERVICES_DIR/cups
  _services_kill cups
  _services_clear cups || return 1
  mkdir -p "$d"/{etc/ppd,spool/tmp,cache,run,log,state}
  chmod 755 "$SERVICES_DIR" "$d" "$d"/*
  chmod 1777 "$d/spool/tmp"
  cat >"$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
SystemGroup root
CONF
  cat >"$d/etc/cupsd.conf" <<CONF
Listen $d/run/cups.sock
Browsing No
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Location /admin>
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/stdout" 2>&1 &
  echo $! >"$SERVICES_DIR/cups.pid"
  for _ in $(seq 100); do [ -S "$d/run/cups.sock" ] && break; sleep 0.1; done
  if [ ! -S "$d/run/cups.sock" ]; then
    cat "$d/log/"* >&2 || true
    _services_kill cups
    _services_missing "the private cupsd did not start (its log is above)"
    return
  fi
  export CUPS_SERVER=$d/run/cups.sock
  export STATION_TEST_CUPS=1
}

# A private PostgreSQL on loopback, on a free port, with password logins. Without TLS, unless
# STATION_TEST_PG_TLS_CERT and STATION_TEST_PG_TLS_KEY name a certificate and its key: the server then
# offers TLS with them, copied into its folder, the key readable by the server's user only.
start_postgres() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [ -n "$bindir" ] || { _services_missing "PostgreSQL is not installed"; return; }
  _services_folder_ready || return 1
  local d=$SERVICES_DIR/postgres
  local run_as=()
  [ "$(id -u)" -eq 0 ] && run_as=(runuser -u postgres --)
  _services_kill postgres
  _services_clear postgres || return 1
  mkdir -p "$d"
  [ "$(id -u)" -eq 0 ] && chown postgres "$d"
  chmod 755 "$SERVICES_DIR"
  local pw=${STATION_TEST_PG_PASSWORD:-station-test}
  local port started=0 initdb_ok=1
  # The password for initdb alone: readable by the user who runs initdb only, and gone after it.
  local pwfile=$SERVICES_DIR/pgpass.txt
  rm -f "$pwfile"
  (umask 077 && printf '%s\n' "$pw" >"$pwfile")
  [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  "${run_as[@]}" "$bindir/initdb" -D "$d/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    --pwfile="$pwfile" -E UTF8 --locale=C.UTF-8 >"$d/initdb.log" 2>&1 || initdb_ok=0
  rm -f "$pwfile"
  if [ "$initdb_ok" != 1 ]; then
    cat "$d/initdb.log" >&2
    _services_missing "initdb could not create the private PostgreSQL cluster (its output is above)"
    return
  fi
  local tls="-c ssl=off"
  if [ -n "${STATION_TEST_PG_TLS_CERT:-}${STATION_TEST_PG_TLS_KEY:-}" ]; then
    _postgres_tls_files "$d" || {
      _services_missing "the private PostgreSQL's TLS needs STATION_TEST_PG_TLS_CERT and STATION_TEST_PG_TLS_KEY, both readable"
      return
    }
    tls="-c ssl=on -c ssl_cert_file=$d/server.crt -c ssl_key_file=$d/server.key"
  fi
  # Another checkout may take the port between the check and the start: then try another.
  for _ in 1 2 3; do
    port=$(_services_free_port) || break
    if "${run_as[@]}" "$bindir/pg_ctl" -D "$d/data" -l "$d/log" -w \
         -o "-c listen_addresses=127.0.0.1 -p $port -k $d $tls" start >/dev/null 2>&1; then
      started=1
      break
    fi
    grep -q "could not bind" "$d/log" 2>/dev/null || break
  done
  if [ "$started" != 1 ]; then
    cat "$d/log" >&2 || true
    stop_postgres
    _services_missing "the private PostgreSQL did not start (its log is above)"
    return
  fi
  head -n1 "$d/data/postmaster.pid" >"$SERVICES_DIR/postgres.pid"
  export STATION_TEST_PGHOST=127.0.0.1
  export STATION_TEST_PGPORT=$port
  export STATION_TEST_PGUSER=postgres
  export STATION_TEST_PGPASSWORD=$pw
}

# The certificate and key that STATION_TEST_PG_TLS_CERT and STATION_TEST_PG_TLS_KEY name, copied into
# the server's folder `d` as server.crt and server.key, owned by the server's user (the server refuses a
# key that others may read).
_postgres_tls_files() {  # d
  local owner=()
  [ "$(id -u)" -eq 0 ] && owner=(-o postgres)
  [ -n "${STATION_TEST_PG_TLS_CERT:-}" ] && [ -n "${STATION_TEST_PG_TLS_KEY:-}" ] &&
    install -m 644 "${owner[@]}" "$STATION_TEST_PG_TLS_CERT" "$1/server.crt" &&
    install -m 600 "${owner[@]}" "$STATION_TEST_PG_TLS_KEY" "$1/server.key"
}

# pg_ctl of the newest PostgreSQL installed, as the user postgres when run as root.
_postgres_ctl() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [ -n "$bindir" ] || return 1
  local run_as=()
  [ "$(id -u)" -eq 0 ] && run_as=(runuser -u postgres --)
  "${run_as[@]}" "$bindir/pg_ctl" "$@"
}

stop_postgres() {
  _services_folder_ok && _services_not_a_link postgres || return 1
  local d=$SERVICES_DIR/postgres
  if [ -f "$d/data/postmaster.pid" ]; then
    _postgres_ctl -D "$d/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  _services_kill postgres
}

# Starts the private PostgreSQL again after stop_postgres, on the port and with the options it had
# (for tests that stop and restart a server of their own).
restart_postgres() {
  _services_folder_ok && _services_not_a_link postgres || return 1
  local d=$SERVICES_DIR/postgres
  # pg_ctl restart on a stopped server starts it with the options of its last start.
  _postgres_ctl -D "$d/data" -l "$d/log" -w restart >/dev/null 2>&1 || { cat "$d/log" >&2; return 1; }
  head -n1 "$d/data/postmaster.pid" >"$SERVICES_DIR/postgres.pid"
}

services_start() {
  _services_folder_ready && start_cups && start_postgres
}

services_stop() {
  _services_kill cups && stop_postgres
}

# Removes what the services and their users keep in $SERVICES_DIR (the scheduler, the cluster of about
# 55 MB, the runtime folder of the programs run with them), then the folder itself unless something
# else was put there. Call it once the services are stopped.
services_remove() {
  _services_folder_name
  [ -e "${SERVICES_DIR:-}" ] || [ -L "${SERVICES_DIR:-}" ] || return 0
  _services_folder_ok || return 1
  local status=0 name
  for name in cups postgres runtime; do
    _services_clear "$name" || status=1
  done
  rmdir -- "$SERVICES_DIR" 2>/dev/null || true
  return "$status"
}

# Ends a run whose exit status is `status`: the services are stopped, and their folder removed after a
# run that passed; a run that failed keeps it, with the services' logs, and says where.
services_end() {  # status
  services_stop || return 1
  if [ "$1" = 0 ]; then
    services_remove
  elif [ -d "$SERVICES_DIR" ]; then
    echo "The services' folder is kept, with their logs: $SERVICES_DIR" >&2
  fi
}
