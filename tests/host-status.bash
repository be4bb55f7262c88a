# The exit status of a host program's run (qelsim_host, minimal_host) whose status Wine may have
# lost. Wine now and then ends a program with 137 or 139 once it has run to its end; these hosts
# end every complete run with a line that says how it ended, so such a run is judged by that
# line, and one that ends otherwise keeps its 137 or 139 and fails.
#   host_status STATUS OUTPUT    prints the run's status (a note on standard error when Wine lost it)
host_status() {
  local status=$1 last
  last=$(tail -n 1 <<<"${2//$'\r'/}")
  case $status in 137 | 139) ;; *) echo "$status"; return ;; esac
  local told=''
  case $last in
    'all markers match'* | 'minimal host: both images marked' | *': marker run '*' eye (LeftLongWhite '*) told=0 ;;
    'sequence of '*'the eyes alternate; '*' missing, 0 wrong'*) told=0 ;;
    'markers do not match'* | 'minimal host: '*' faults' | 'sequence of '* | *': no eye marker in the bottom row') told=1 ;;
    'qelsim_host: '*) told=2 ;;
  esac
  if [ -n "$told" ]; then
    echo "host-status: Wine ended the program with $status (its status lost); its last line says $told: $last" >&2
    echo "$told"
  else
    echo "$status"
  fi
}
