#!/usr/bin/env bash
# Installs the Debian packages that building quorvane needs, when they are missing.
# Idempotent and quiet; needs root (apt-get). Stops at once when Node.js is older than 20.16.
set -euo pipefail

# The addon needs Node.js 20.16 or later; Debian 12's own nodejs package is 18.
node_too_old() {  # version text such as 20.16.0 or 18.19.0+dfsg-6~deb12u2 (an epoch is dropped)
  local version="${1#*:}"
  local major="${version%%.*}" rest="${version#*.}"
  local minor="${rest%%[!0-9]*}"
  [ "$major" -lt 20 ] || { [ "$major" -eq 20 ] && [ "${minor:-0}" -lt 16 ]; }
}
stop_for_node() {
  echo "quorvane needs Node.js 20.16 or later, but $1 is version $2." >&2
  echo "Install Node.js 20.16 or later (Debian 12's nodejs package is 18), then run this again." >&2
  exit 1
}
if command -v node >/dev/null 2>&1; then
  version="$(node -p 'process.versions.node')"
  if node_too_old "$version"; then stop_for_node "$(command -v node)" "$version"; fi
fi

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libpcre2-dev libfmt-dev chromium)
# Node.js and npm may come from elsewhere than Debian's packages; install them only when absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if ! command -v node >/dev/null 2>&1; then
    candidate="$(apt-cache policy nodejs | awk '/Candidate:/ { print $2 }')"
    if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
      echo "quorvane needs Node.js 20.16 or later, and this system's packages offer none." >&2
      echo "Install Node.js 20.16 or later, then run this again." >&2
      exit 1
    fi
    if node_too_old "$candidate"; then stop_for_node "the nodejs package" "$candidate"; fi
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
