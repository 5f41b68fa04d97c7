#!/usr/bin/env bash
# Installs the Debian packages the build, tests, host and benchmarks need, when they are missing,
# and those of the Windows build (the MinGW-w64 cross compilers, Windows builds of its libraries,
# Wine to run its tests), with expat's Debian sources, which the Windows build compiles.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev nlohmann-json3-dev libexpat1-dev zlib1g-dev librsvg2-bin
  libxml2-utils openms-common topp
  valgrind binutils python3
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev wine wine64
)

# Where expat's sources go (the default of TAVIX_EXPAT_SOURCE_DIR in
# cmake/TavixCrossPackages.cmake). Debian has no Windows build of expat.
expat_source_dir=/usr/local/src/expat

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
need_expat_source=false
if [ ! -f "$expat_source_dir/expat/lib/expat.h" ]; then
  need_expat_source=true
fi

if [ ${#missing[@]} -eq 0 ] && [ "$need_expat_source" = false ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "error: missing packages (${missing[*]}) or expat's sources and not root;" \
      "install them and run again" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$need_expat_source" = true ]; then
  # apt-get source needs the archive's source indexes, which a machine set up for binary
  # packages only does not list. They are fetched into an apt state of their own, from the
  # machine's own Debian archive entries turned into deb-src ones, so that the machine's apt
  # configuration stays as it is.
  echo "Fetching expat's Debian sources into $expat_source_dir"
  apt_state=$(mktemp -d)
  # Removed as made: the fetch runs with sudo_cmd.
  trap '"${sudo_cmd[@]}" rm -rf "$apt_state"' EXIT
  mkdir -p "$apt_state/sources.list.d" "$apt_state/lists/partial" \
    "$apt_state/cache/archives/partial" "$apt_state/source"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >"$apt_state/sources.list.d/debian-source.sources"
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
      >"$apt_state/sources.list.d/debian-source.list"
  fi
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
               -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
               -o APT::Sandbox::User=root)
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
  (cd "$apt_state/source" && "${sudo_cmd[@]}" apt-get "${apt_options[@]}" source -qq expat >/dev/null)
  unpacked=("$apt_state"/source/expat-*/)
  if [ ! -f "${unpacked[0]}expat/lib/expat.h" ]; then
    echo "error: apt-get source expat gave no expat sources" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" mkdir -p "$(dirname "$expat_source_dir")"
  "${sudo_cmd[@]}" rm -rf "$expat_source_dir"
  "${sudo_cmd[@]}" cp -R "${unpacked[0]}" "$expat_source_dir"
fi
