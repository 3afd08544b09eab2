#!/usr/bin/env bash
# Installs what building and testing need, on Debian 12, and only what is
# missing: CMake, Ninja, GoogleTest, nlohmann/json, expat (the Wine tests read
# the executables' manifests with it), the mingw-w64 cross compilers (posix
# threading variant), Wine with its 32-bit part, clang with its run-time
# libraries (libFuzzer, the sanitizers) for the fuzz targets, wixl and NSIS for
# the real installer packages of the tests and the sample, and osslsigncode
# with openssl for signing. Needs root for apt-get. Also the Inno Setup
# compiler (ISCC.exe, run under Wine), which Debian does not package: from
# npm, into build/tools/innosetup of this tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev libexpat1-dev
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine wine64 wine32:i386
          clang libclang-rt-14-dev
          wixl nsis osslsigncode openssl)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
# npm may come with another Node.js than Debian's (whose npm package would
# conflict with it): Debian's only when there is no npm at all.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  # 32-bit Wine needs the i386 architecture.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The Inno Setup compiler: build/tools/innosetup/node_modules/innosetup/bin/ISCC.exe
# (tests/packages looks for it there). Reinstalled when another version is there.
innosetup_version=6.4.1
innosetup=$root/build/tools/innosetup
if ! grep -qs "\"version\": \"$innosetup_version\"" "$innosetup/node_modules/innosetup/package.json" ||
   [ ! -f "$innosetup/node_modules/innosetup/bin/ISCC.exe" ]; then
  if ! command -v npm >/dev/null; then
    echo "setup: npm, which brings the Inno Setup compiler, is not on PATH" >&2
    exit 1
  fi
  echo "setup: installing the Inno Setup compiler $innosetup_version (npm package innosetup) into $innosetup"
  rm -rf "$innosetup"
  mkdir -p "$innosetup"
  if ! log=$(npm install --prefix "$innosetup" --no-audit --no-fund --no-update-notifier \
               --loglevel=error "innosetup@$innosetup_version" 2>&1) ||
     [ ! -f "$innosetup/node_modules/innosetup/bin/ISCC.exe" ]; then
    printf '%s\n' "$log" >&2
    echo "setup: npm could not install innosetup@$innosetup_version into $innosetup" >&2
    rm -rf "$innosetup"
    exit 1
  fi
fi
