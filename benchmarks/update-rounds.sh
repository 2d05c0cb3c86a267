# shellcheck shell=bash
# Its variables are the sourcing script's, both ways (work in, the figures out).
# shellcheck disable=SC2034,SC2154
# Sourced by the update benchmarks, after they define measure (prints
# "seconds peak-kB exit-code" of a command) and work. Installs newsboat with
# apt-get when it is missing (newsboat_ok, reason), and keeps the figures of
# RUNS rounds (3 unless told): each round measures a first and a second
# update of vantrel and then of newsboat, the two programs in turns, so that
# a slow spell of the machine falls on both; the medians are reported.
newsboat_ok=1
reason=""
if ! command -v newsboat >/dev/null; then
  echo "newsboat is missing: installing it with apt-get" >&2
  if ! { apt-get install -y newsboat >/dev/null 2>&1 || { apt-get update >/dev/null 2>&1 &&
    apt-get install -y newsboat >/dev/null 2>&1; }; }; then
    newsboat_ok=0
    reason="newsboat cannot be installed"
  fi
fi
runs="${RUNS:-3}"
declare -A all

# add key command...: measures the command and adds its figures to key's;
# key's exit code is the first one that was not 0.
add() {
  local key=$1 s kb rc
  shift
  read -r s kb rc < <(measure "$@")
  all[${key}_s]+="$s "
  all[${key}_kb]+="$kb "
  if [ -z "${all[${key}_rc]:-}" ] || [ "${all[${key}_rc]}" = 0 ]; then all[${key}_rc]=$rc; fi
}

# Newsboat's first and second reload from an empty cache into n_cold, n_warm.
add_newsboat() {
  ((newsboat_ok)) || return 0
  rm -f "$work/nb/cache.db"*
  add n_cold env HOME="$work/nb" newsboat -x reload \
    -u "$work/nb/urls" -c "$work/nb/cache.db" -C "$work/nb/config"
  add n_warm env HOME="$work/nb" newsboat -x reload \
    -u "$work/nb/urls" -c "$work/nb/cache.db" -C "$work/nb/config"
}

median_of() {
  tr ' ' '\n' <<<"${all[$1]:-}" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'
}

# Sets v_cold, v_warm, n_cold and n_warm with their _kb and _rc to the medians.
take_medians() {
  v_cold="$(median_of v_cold_s)" v_cold_kb="$(median_of v_cold_kb)" v_cold_rc="${all[v_cold_rc]}"
  v_warm="$(median_of v_warm_s)" v_warm_kb="$(median_of v_warm_kb)" v_warm_rc="${all[v_warm_rc]}"
  if ((newsboat_ok)); then
    n_cold="$(median_of n_cold_s)" n_cold_kb="$(median_of n_cold_kb)" n_cold_rc="${all[n_cold_rc]}"
    n_warm="$(median_of n_warm_s)" n_warm_kb="$(median_of n_warm_kb)" n_warm_rc="${all[n_warm_rc]}"
  fi
}
