#!/usr/bin/env bash
# The Windows installer of `make package-windows`, beside the zip: a
# per-machine MSI for 64-bit Windows that installs what the zip holds into
# "Program Files\Batch Tools", adds that folder to the system PATH, and
# takes both away again on uninstall. wixl (package wixl) builds it from
# the installed files; its WiX has no PATH entry, so msibuild (package
# msitools) adds the Environment table and the two standard actions that
# write and remove it.
#
#   windows_msi.sh WINDOWS_BUILD
set -euo pipefail
build=$(realpath "$1")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=batch-tools-$version-win64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/files" >/dev/null
files=$work/files

# The same for every version, so that a newer one replaces an older.
upgrade_code=5e0f1d2a-7c43-4b8e-9a61-3d2b8f4c7e19

# One component for the folder of the programs (it carries the PATH entry)
# and one for the manual.
file_rows() {
  local dir=$1 f
  for f in "$dir"/*; do
    [[ -f $f ]] || continue
    printf '            <File Id="%s" Name="%s" Source="%s"/>\n' \
      "$(basename "$f" | tr -c 'A-Za-z0-9_\n' '_')" "$(basename "$f")" \
      "${f#"$files"/}"
  done
}
cat >"$work/batch-tools.wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Batch Tools" Version="$version" Language="1033"
           Manufacturer="Batch Tools" UpgradeCode="$upgrade_code">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"
             Description="TXTSWAP, DAYDIR and ROWPICK"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version is installed."/>
    <Media Id="1" Cabinet="tools.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Batch Tools">
          <Component Id="Programs" Guid="*" Win64="yes">
$(file_rows "$files")
          </Component>
          <Directory Id="MANUALDIR" Name="manual">
            <Component Id="Manual" Guid="*" Win64="yes">
$(file_rows "$files/manual")
            </Component>
          </Directory>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Programs"/>
      <ComponentRef Id="Manual"/>
    </Feature>
  </Product>
</Wix>
WXS
# (wixl takes the files' sources relative to where it runs.)
(cd "$files" && wixl -a x64 -o "$work/$name.msi" "$work/batch-tools.wxs")

# The folder put in front of the system PATH on install ("=" set, "*"
# system, ";[~]" before what is there), that part taken out again on
# uninstall ("-"). (Wine's installer leaves the separator of a part put at
# the end behind on uninstall, not that of one put in front.)
{
  printf 'Environment\tName\tValue\tComponent_\n'
  printf 's72\tl255\tL255\ts72\n'
  printf 'Environment\tEnvironment\n'
  printf 'PathEntry\t=-*PATH\t[INSTALLDIR];[~]\tPrograms\n'
} >"$work/Environment.idt"
(
  cd "$work"
  msibuild "$name.msi" -i Environment.idt
  msibuild "$name.msi" -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"
  msibuild "$name.msi" -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)"
)
mv "$work/$name.msi" "$build/$name.msi"
echo "$build/$name.msi"
