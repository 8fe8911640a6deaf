#!/usr/bin/env bash
# Builds the release Debian packages into build/packages/: quintara, and quintara-server when
# the build has the server. Checks them with lintian (errors fail, the rest is printed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target package-files
out=build/packages
rm -rf "$out"
mkdir -p "$out"
cpack --config build/release/CPackConfig.cmake -B "$out"
rm -rf "$out/_CPack_Packages"
for deb in "$out"/*.deb; do
  echo "== lintian $deb"
  lintian --fail-on error "$deb"
done
echo "Packages:"
ls -1 "$out"/*.deb
echo "Install with: sudo apt install ./$out/quintara_*.deb"
