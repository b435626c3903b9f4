# A private PostgreSQL cluster for the service benchmarks, sourced by their scripts. Each
# script's exit trap stops it: kill -INT "$pg_pid" and rm -rf "$pg_dir" when they are set.

# A private PostgreSQL cluster; sets pg_dir, pg_pid and pg_host.
pg_start() {
  local bin; bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  pg_dir=$(mktemp -d /tmp/pelumo-bench-pg.XXXXXX)
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$pg_dir"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  "${as[@]}" "$bin/initdb" -D "$pg_dir/data" -A trust -U pelumo -E UTF8 --locale=C >"$pg_dir/init.log" 2>&1
  "${as[@]}" "$bin/postgres" -D "$pg_dir/data" -k "$pg_dir" -c listen_addresses= \
    -c max_connections=300 >"$pg_dir/server.log" 2>&1 &
  pg_pid=$!
  pg_host=$pg_dir
  for _ in $(seq 200); do
    "$bin/pg_isready" -q -h "$pg_host" -U pelumo -d postgres && return
    sleep 0.05
  done
  echo "PostgreSQL did not start" >&2; cat "$pg_dir/server.log" >&2; exit 1
}

pg_stop() { kill -INT "$pg_pid"; wait "$pg_pid" || true; pg_pid=""; rm -rf "$pg_dir"; pg_dir=""; }

psql_run() { psql -q -X -v ON_ERROR_STOP=1 -h "$pg_host" -U pelumo "$@" >/dev/null; }
