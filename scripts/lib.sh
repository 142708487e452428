# Shared by scripts/run, scripts/test and bench/run. Sourced, not run.

TORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

TORV_PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libgl-dev qt6-translations-l10n
  libsodium-dev libzip-dev libpugixml-dev libxlsxwriter-dev libxml2-dev libgtest-dev
  mariadb-server mariadb-client
  libxml2-utils arj dbus
  fonts-liberation
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are not there yet (nothing when all are).
ensure_packages() {
  local missing=()
  local p
  for p in "${TORV_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Устанавливаются пакеты: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Configures and builds into $1 (Release); further arguments go to the build (targets).
# ccache keeps its cache outside the tree.
build_tree() {
  local dir=$1; shift
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/torv-ccache}
  # Paths inside the tree are hashed relative to it, so clones and worktrees share the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$TORV_ROOT}
  export CCACHE_NOHASHDIR=true
  cmake -S "$TORV_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" -j "$(nproc)" "$@"
}

# A free TCP port on loopback.
free_port() {
  python3 - <<'PY' 2>/dev/null || echo 33306
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

# Starts a private MariaDB server whose data live in $1, on loopback port $2,
# unless it is already running. Root logs in with the password in $1/root.pass
# over TCP (and without one over the socket $1/mysqld.sock as the owner).
start_private_server() {
  local dir=$1 port=$2
  mkdir -p "$dir"
  chmod 700 "$dir"
  if [ -f "$dir/mysqld.pid" ] && kill -0 "$(cat "$dir/mysqld.pid")" 2>/dev/null; then
    return 0
  fi
  local user
  user=$(id -un)
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 || {
      cat "$dir/install.log"; return 1; }
  fi
  cat >"$dir/my.cnf" <<CNF
[mariadbd]
datadir=$dir/data
socket=$dir/mysqld.sock
pid-file=$dir/mysqld.pid
port=$port
bind-address=127.0.0.1
user=$user
log-error=$dir/error.log
character-set-server=utf8mb4
collation-server=utf8mb4_general_ci
default-storage-engine=InnoDB
innodb_buffer_pool_size=256M
skip-name-resolve
${TORV_SERVER_EXTRA:-}
CNF
  # The server outlives this script: it must not keep the caller's other files open (a
  # lock taken with flock around a script would stay held for as long as the server runs).
  mariadbd --defaults-file="$dir/my.cnf" </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- &
  local i
  for i in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u"$user" ping >/dev/null 2>&1; then
      break
    fi
    sleep 0.2
  done
  if ! mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u"$user" ping >/dev/null 2>&1; then
    echo "Сервер MariaDB не запустился:"; tail -20 "$dir/error.log"; return 1
  fi
  if [ ! -f "$dir/root.pass" ]; then
    local pass
    pass=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
    mariadb --no-defaults --socket="$dir/mysqld.sock" -u"$user" -e \
      "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY '$pass'; GRANT ALL ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION; FLUSH PRIVILEGES;"
    (umask 077; printf '%s' "$pass" >"$dir/root.pass")
  fi
}

stop_private_server() {
  local dir=$1
  if [ -f "$dir/mysqld.pid" ]; then
    local pid
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  fi
}
