# Sourced: a machine-wide cache of built dependencies, outside any clone, in
# ${XDG_CACHE_HOME:-$HOME/.cache}/velmora. An entry is one folder NAME-KEY, KEY being a hash of
# everything its build depends on. It is built in a temporary folder beside it and renamed into
# place only when whole, its stamp (.complete: the key, then every file with its type and size)
# written last, so a half-built entry is never taken. One build per entry runs at a time (flock);
# a set-up that has waited VELMORA_DEPS_CACHE_WAIT seconds (default 3600) for another builds as
# well, and the first rename wins. A set-up holds the entry it uses in use (a shared flock on
# NAME-KEY.use, whose time is its last use) until it ends; a set-up that makes a new entry then
# removes the entries of NAME but the DEPS_CACHE_KEEP used last, passing over those in use.
#
#   deps_cache_ensure NAME KEY_TEXT BUILDER   sets DEPS_CACHE_ENTRY to the whole entry for the
#                                             hash of KEY_TEXT, running `BUILDER FOLDER` first
#                                             (in a subshell) when it is missing or damaged; a
#                                             command of its own under errexit, not a condition,
#                                             so that a failing step fails the build
#   deps_cache_install ENTRY PREFIX           copies the entry into PREFIX, unless PREFIX holds
#                                             it already

deps_cache_listing() { # deps_cache_listing FOLDER: "TYPE SIZE PATH" of every file but the stamp
  (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) ! -path ./.complete \
    -printf '%y %s %P\n' | LC_ALL=C sort)
}

# Whether FOLDER holds everything its stamp lists, as listed, for KEY; if not, says why.
deps_cache_check() { # deps_cache_check FOLDER KEY
  local stamp="$1/.complete" missing
  if [ ! -f "$stamp" ]; then
    echo "it has no stamp"
    return 1
  fi
  if [ "$(head -n 1 "$stamp")" != "key $2" ]; then
    echo "its stamp names another key"
    return 1
  fi
  missing=$(LC_ALL=C comm -23 <(tail -n +2 "$stamp") <(deps_cache_listing "$1"))
  if [ -n "$missing" ]; then
    echo "$(wc -l <<<"$missing") of the files its stamp lists are missing or changed" \
      "(${missing%%$'\n'*})"
    return 1
  fi
}

DEPS_CACHE_KEEP=3

# deps_cache_hold FD FILE: FD opened on FILE and flocked with the flock options that follow
# (-s, or -n for an exclusive hold that does not wait); fails when the lock is not had. A hold
# is only had once FILE is still the file locked, not one a pruning set-up removed meanwhile.
deps_cache_hold() {
  local -n fd_var=$1
  local file=$2
  shift 2
  while :; do
    exec {fd_var}>>"$file"
    if ! flock "$@" "$fd_var"; then
      exec {fd_var}>&-
      return 1
    fi
    [ "/proc/$BASHPID/fd/$fd_var" -ef "$file" ] && return 0
    exec {fd_var}>&-
  done
}

# Holds ENTRY in use until this set-up ends, with the time of this use; waits only while a
# pruning set-up is removing it.
deps_cache_use() { # deps_cache_use ENTRY
  deps_cache_hold DEPS_CACHE_USE_FD "$1.use" -s -w 300 || {
    echo "setup: $1.use was held by another set-up for 300 s" >&2
    return 1
  }
  touch "$1.use"
}

# The entries of NAME in ROOT, the one used last first (an entry without a use is as old as
# its stamp).
deps_cache_by_use() { # deps_cache_by_use ROOT NAME
  local entry mark
  for entry in "$1/$2"-*; do
    [[ ${entry##*/} =~ ^$2-[0-9a-f]{16}$ ]] && [ -d "$entry" ] || continue
    mark=$entry.use
    [ -e "$mark" ] || mark=$entry/.complete
    echo "$(stat -c %.9Y "$mark" 2>/dev/null || echo 0) $entry"
  done | sort -rn | cut -d' ' -f2-
}

# Removes the entries of NAME but the DEPS_CACHE_KEEP used last, except those held in use; one
# line names what it removed.
deps_cache_prune() { # deps_cache_prune ROOT NAME
  local root=$1 name=$2 entry old hold removed=() kept=0
  while IFS= read -r entry; do
    ((++kept > DEPS_CACHE_KEEP)) || continue
    deps_cache_hold hold "$entry.use" -n || continue
    old=$(mktemp -d "$root/.old-$name.XXXXXX")
    mv -T "$entry" "$old" 2>/dev/null || true
    rm -rf "$old" "$entry.lock" "$entry.use"
    exec {hold}>&-
    removed+=("${entry##*/}")
  done < <(deps_cache_by_use "$root" "$name")
  if ((${#removed[@]})); then
    echo "setup: removed from the cache of built dependencies, as not among the $DEPS_CACHE_KEEP" \
      "used last: ${removed[*]}"
  fi
}

deps_cache_ensure() { # deps_cache_ensure NAME KEY_TEXT BUILDER
  local name=$1 key_text=$2 builder=$3 root key entry why lock
  root=${XDG_CACHE_HOME:-$HOME/.cache}/velmora
  key=$(sha256sum <<<"$key_text" | cut -c1-16)
  entry="$root/$name-$key"
  DEPS_CACHE_ENTRY=$entry
  mkdir -p "$root"
  deps_cache_use "$entry"
  deps_cache_check "$entry" "$key" >/dev/null && return 0
  exec {lock}>"$entry.lock"
  if ! flock -n "$lock"; then
    echo "setup: waiting for another set-up, which is building $entry"
    if ! flock -w "${VELMORA_DEPS_CACHE_WAIT:-3600}" "$lock"; then
      echo "setup: another set-up is still building $entry; building it here as well"
    fi
  fi
  if [ -e "$entry" ] && ! why=$(deps_cache_check "$entry" "$key"); then
    echo "setup: the cached entry $entry is damaged ($why); building it again"
    local old
    old=$(mktemp -d "$root/.old-$name.XXXXXX")
    mv -T "$entry" "$old" 2>/dev/null || true # (unless a set-up without the lock moved it first)
    rm -rf "$old"
  fi
  if [ ! -e "$entry" ]; then
    (
      tmp=$(mktemp -d "$root/.build-$name.XXXXXX")
      trap 'rm -rf "$tmp"' EXIT
      # (what it leaves running must not hold the locks)
      "$builder" "$tmp" {lock}>&- {DEPS_CACHE_USE_FD}>&-
      echo "$key_text" >"$tmp/.key"
      listing=$(deps_cache_listing "$tmp")
      printf 'key %s\n%s\n' "$key" "$listing" >"$tmp/.complete"
      if mv -T "$tmp" "$entry" 2>/dev/null; then
        deps_cache_prune "$root" "$name"
      else
        echo "setup: another set-up placed $entry first; that one is used"
      fi
    )
  fi
  exec {lock}>&-
  why=$(deps_cache_check "$entry" "$key") || {
    echo "setup: $entry is not whole after its build ($why)" >&2
    return 1
  }
}

deps_cache_install() { # deps_cache_install ENTRY PREFIX
  local entry=$1 prefix=$2 key
  key=$(head -n 1 "$entry/.complete")
  key=${key#key }
  deps_cache_check "$prefix" "$key" >/dev/null && return 0
  echo "setup: copying $entry into $prefix"
  mkdir -p "$prefix"
  rm -f "$prefix/.complete"
  (cd "$entry" && find . -mindepth 1 -maxdepth 1 ! -name .complete \
    -exec cp -a --remove-destination -t "$prefix" {} +)
  cp -a "$entry/.complete" "$prefix/.complete"
}
