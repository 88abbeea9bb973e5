# Sourced first, with no arguments, by a script that runs Wine:
#   . "$(dirname "$0")/fixed_addresses.sh"
# starts the script again without address randomization, for it and every
# process it starts. Wine here starts each process without the loader that
# keeps Wine's fixed addresses free, so now and then (about once in 1,500
# starts, more under load) address randomization puts a library where
# Wine's shared page must go, and the process ends with status 1 before the
# program runs, silently ("failed to map the shared user data" in Wine's
# own messages). Without randomization that never happens.
if (( (0x$(cat /proc/self/personality) & 0x40000) == 0 )); then
  exec setarch "$(uname -m)" --addr-no-randomize bash "$0" "$@"
fi
