# daydir for zsh: runs the DAYDIR program, then changes this shell into the
# directory the program ended in, so that its change-into option lasts.
# Load it from ~/.zshrc:  source PREFIX/share/dosutils/shell/daydir.zsh
# (PREFIX /usr/local after make install, /usr from the Debian package).
# DAYDIR_PROGRAM names the program to run (default: daydir on the PATH).
daydir() {
  emulate -L zsh
  local cwd_file dir rc
  if ! cwd_file=$(mktemp "${TMPDIR:-/tmp}/daydir.XXXXXX"); then
    command "${DAYDIR_PROGRAM:-daydir}" "$@"
    return
  fi
  DAYDIR_CWD_FILE=$cwd_file command "${DAYDIR_PROGRAM:-daydir}" "$@"
  rc=$?
  # The file holds the directory and one line feed; a directory name may
  # itself end in line feeds, so only the last one is taken off.
  dir=$(cat -- "$cwd_file" && printf x)
  dir=${dir%x}
  dir=${dir%$'\n'}
  rm -f -- "$cwd_file"
  if [[ -n $dir && $dir != "$PWD" ]]; then
    builtin cd -- "$dir" || return
  fi
  return $rc
}
