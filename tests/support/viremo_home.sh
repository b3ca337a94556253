# Sourced by scripts that run viremo outside the test main: a home of its own
# under DIR (HOME and the XDG folders) whose store gives the HTTP server a
# free port, so the run neither touches the user's files nor meets another
# program on the fixed port. Sets $port.
# usage: viremo_home DIR
viremo_home() {
  local dir=$1
  export HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state \
         XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$XDG_CONFIG_HOME/Korvane"
  cat > "$XDG_CONFIG_HOME/Korvane/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<kvconfig version="1">
  <key name="HKX">
    <key name="NetServer">
      <dword name="Port">$port</dword>
    </key>
  </key>
</kvconfig>
XML
}
