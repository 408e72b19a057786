# Sourced by the timing scripts: starts a private Xvfb and points DISPLAY and
# XDG_RUNTIME_DIR at it. Needs $scratch (an empty folder of the caller) and a
# die function; sets xvfb_pid, which the caller's cleanup kills.
start_virtual_display() {
  mkfifo "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  local display
  read -r -t 10 display <"$scratch/display" || die "Xvfb did not start"
  export DISPLAY=:$display XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}
