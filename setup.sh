#!/usr/bin/env bash
# Installs what Ravell needs on Debian 12, builds it and, if asked, installs
# the programs for you, starts the tracker or runs every test.
#
#   ./setup.sh              install missing packages, build into build/
#   ./setup.sh --install    ... then install the program folder into
#                           ${XDG_DATA_HOME:-~/.local/share}/ravell, the launchers
#                           ~/.local/bin/ravell, rvreporter and ravellctl, and desktop menu
#                           entries; again later, it upgrades the programs and
#                           leaves your records alone
#   ./setup.sh --run        ... --install, then start the installed tracker
#   ./setup.sh --test       ... then run every test (on build/bin)
#   ./setup.sh --sanitize   build into build-asan/ with ASan and UBSan instead
#   ./setup.sh --uninstall  remove the installed programs, launchers and menu
#                           entries; your records stay where they are
set -euo pipefail

usage() {
  # The comment block at the top of this file.
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
}

run=0
install=0
uninstall=0
test=0
sanitize=0
for arg in "$@"; do
  case "$arg" in
    --run) run=1 install=1 ;;
    --install) install=1 ;;
    --uninstall) uninstall=1 ;;
    --test) test=1 ;;
    --sanitize) sanitize=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

if ((install && sanitize)); then
  echo "setup.sh: --install and --run use the normal build, not --sanitize" >&2
  exit 2
fi
if ((uninstall && (install || test || sanitize))); then
  echo "setup.sh: --uninstall goes alone" >&2
  exit 2
fi

cd "$(dirname "$(readlink -f "$0")")"

# The user's install: the program folder (programs and their files), and
# the launchers that run the programs from there.
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
folder=$data_home/ravell
launchers=$HOME/.local/bin
# What the last install put there, read by --uninstall.
manifest=$folder/.installed-files

uninstall_programs() {
  if [[ ! -e $manifest ]]; then
    echo "setup.sh: nothing installed in $folder" >&2
    exit 1
  fi
  local file
  while IFS= read -r file; do
    if [[ -n $file ]]; then rm -f -- "$file"; fi
  done <"$manifest"
  rm -f -- "$manifest" "$launchers/ravell" "$launchers/rvreporter" "$launchers/ravellctl"
  rmdir -- "$folder/Help" 2>/dev/null || true
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  echo "Ravell's programs, launchers and menu entries are removed."
  if rmdir -- "$folder" 2>/dev/null; then return; fi
  echo "Your records and settings are kept in $folder:"
  (cd "$folder" && ls -A)
}

# Programs are replaced or removed only while none runs from the folder; a
# running program's lock file holds its process id first.
refuse_while_running() {
  local program pid real
  [[ -d $folder ]] || return 0
  real=$(readlink -f "$folder")
  for program in ravell rvreporter; do
    pid=$(head -n 1 "$folder/.$program.lock" 2>/dev/null || true)
    # A lock left by a killed program may name a process id now reused.
    if [[ $pid =~ ^[0-9]+$ && $(readlink "/proc/$pid/exe" 2>/dev/null) == "$real/$program"* ]]; then
      echo "setup.sh: $program runs from $folder (process $pid); shut it down and run this again." >&2
      exit 1
    fi
  done
}

if ((install || uninstall)); then refuse_while_running; fi
if ((uninstall)); then
  uninstall_programs
  exit 0
fi

packages=(
  # tool chain and libraries
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev zlib1g-dev
  libzip-dev libpugixml-dev libxcb1-dev libxss-dev
  # desktop under test: X server, tray host, window tools, fonts
  xvfb xauth xdotool x11-utils trayer fonts-liberation2 xdg-utils
  # screenshots (tools/screenshot.sh): xwd, and netpbm to turn it into PNG
  x11-apps netpbm
  # end-to-end tests: the accessibility bus and its Python binding, a session bus
  at-spi2-core python3-pyatspi dbus-daemon dbus-bin
  # the control interface's test calls and watches the tracker with gdbus
  libglib2.0-bin
  # fuzzing (tools/fuzz.sh): clang with libFuzzer and the sanitizer run-times
  clang libclang-rt-14-dev
  # formatting check (tools/format.sh)
  clang-format
  # the report's PDF read back as text by its tests
  poppler-utils
  # decimal-comma locales for the tests that show numbers ignore the locale
  locales
)

install_missing_packages() {
  local installed missing=() p
  # One dpkg-query for all: it is what keeps a second run quick.
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$2 == "installed" { print $1 }' || true)
  for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then return; fi

  echo "Installing: ${missing[*]}"
  local as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [[ $EUID -ne 0 ]]; then as_root=(sudo "${as_root[@]}"); fi
  local apt=(apt-get -o DPkg::Lock::Timeout=120 -y -q)
  "${as_root[@]}" "${apt[@]}" update
  "${as_root[@]}" "${apt[@]}" install "${missing[@]}"
}

install_missing_packages

# The tests of numbers and files under a decimal-comma locale skip without
# these; generated once, only when missing.
generate_test_locales() {
  local available name as_root=()
  available=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' || true)
  if [[ $EUID -ne 0 ]]; then as_root=(sudo); fi
  for name in de_DE fr_FR; do
    if ! grep -qxF "${name,,}.utf8" <<<"$available"; then
      echo "Generating the locale $name.UTF-8"
      "${as_root[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
}

generate_test_locales

if ((sanitize)); then
  build_dir=build-asan
  options=(-DRAVELL_SANITIZE=ON -DRAVELL_BENCH=OFF)
  # Leak checks stay on; only system libraries below Qt are excused.
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1
else
  build_dir=build
  options=(-DRAVELL_SANITIZE=OFF -DRAVELL_BENCH=ON)
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELL_TESTS=ON "${options[@]}"
cmake --build "$build_dir" -j "$(nproc)"

if ((test)); then
  # A hung widget test must fail, not eat the whole CI run.
  ctest --test-dir "$build_dir" --output-on-failure -j2 --no-tests=error --timeout 300
fi

# Installs or upgrades the program folder through the build's install rules.
# Only program files are written; the records and settings beside them are
# never part of the install.
install_programs() {
  cmake --install "$build_dir" --prefix "$data_home" --strip >/dev/null
  # An upgrade adds to the list, so an uninstall also finds what an older
  # version installed.
  local listed=("$build_dir/install_manifest.txt")
  if [[ -e $manifest ]]; then listed+=("$manifest"); fi
  sort -u "${listed[@]}" >"$build_dir/installed-files"
  mv "$build_dir/installed-files" "$manifest"
  # A script, not a link: it runs the program from its folder whatever the
  # desktop does with links.
  mkdir -p "$launchers"
  local program
  for program in ravell rvreporter ravellctl; do
    printf '#!/bin/sh\nexec "%s/%s" "$@"\n' "$folder" "$program" >"$launchers/$program.new"
    chmod 755 "$launchers/$program.new"
    mv "$launchers/$program.new" "$launchers/$program"
  done
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  echo "Ravell is installed in $folder; start it from the desktop menu or with $launchers/ravell."
  if [[ ! -d $folder/Log && -d $build_dir/bin/Log ]]; then
    echo "Day logs of an earlier start from the build are in $build_dir/bin/Log: copy them with"
    echo "  cp -a $build_dir/bin/Log $build_dir/bin/*.lst $build_dir/bin/todo.tre $folder/"
  fi
}

if ((install)); then
  install_programs
fi

if ((run)); then
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "setup.sh: no desktop session (DISPLAY is not set); start $launchers/ravell from one." >&2
    exit 1
  fi
  # A first start beside the Notes link library would only open the set-up
  # dialog; the newcomer's start keeps the day logs in the program folder.
  ini="$folder/ravell.ini"
  if [[ ! -e $ini ]]; then (umask 077 && printf '[Storage]\r\nTarget=Log\r\n' >"$ini"); fi
  exec "$folder/ravell"
fi
