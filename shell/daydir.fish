# daydir for fish: runs the DAYDIR program, then changes this shell into the
# directory the program ended in, so that its change-into option lasts.
# Copy or link it into ~/.config/fish/functions/ (or source it).
# DAYDIR_PROGRAM names the program to run (default: daydir on the PATH).
function daydir --description 'Run DAYDIR and change into the directory it ends in'
    set -l program daydir
    if set -q DAYDIR_PROGRAM
        set program $DAYDIR_PROGRAM
    end
    set -l tmp /tmp
    set -q TMPDIR; and set tmp $TMPDIR
    set -l cwd_file (mktemp $tmp/daydir.XXXXXX)
    or begin
        command $program $argv
        return
    end
    env DAYDIR_CWD_FILE=$cwd_file $program $argv
    set -l rc $status
    # The file holds the directory and a line feed, taken off here (with
    # any other line feeds at the end of the name).
    set -l dir (string collect <$cwd_file)
    rm -f -- $cwd_file
    if test -n "$dir"; and test "$dir" != "$PWD"
        builtin cd -- $dir; or return
    end
    return $rc
end
