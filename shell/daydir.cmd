@echo off
rem DAYDIR with its change of directory kept after it ends, for the prompt
rem ("daydir.cmd ddmonyy c") and for batch files ("call daydir.cmd ddmonyy
rem c"). It lies beside daydir.exe, which "daydir" alone runs as an ordinary
rem program, so that a batch file that runs "daydir" goes on to its next
rem line. The program writes the directory it ended in to the file that
rem DAYDIR_CWD_FILE names; this file then changes into that directory.
setlocal
set "DAYDIR_CWD_FILE=%TEMP%\daydir-%RANDOM%-%RANDOM%.cwd"
set "DAYDIR_TARGET="
"%~dp0daydir.exe" %*
if exist "%DAYDIR_CWD_FILE%" (
  for /f "usebackq delims=" %%d in ("%DAYDIR_CWD_FILE%") do set "DAYDIR_TARGET=%%d"
  del "%DAYDIR_CWD_FILE%" >nul 2>&1
)
endlocal & if not "%DAYDIR_TARGET%"=="" cd /d "%DAYDIR_TARGET%"
