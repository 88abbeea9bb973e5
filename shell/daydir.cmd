@echo off
rem DAYDIR with its change of directory kept after it ends. Put the folder
rem of this file on PATH; the program itself lies in the folder "daydir"
rem beside it, so that "daydir" typed at the prompt finds this file. The
rem program writes the directory it ended in to the file that
rem DAYDIR_CWD_FILE names; this file then changes into that directory.
setlocal
set "DAYDIR_CWD_FILE=%TEMP%\daydir-%RANDOM%-%RANDOM%.cwd"
set "DAYDIR_TARGET="
"%~dp0daydir\daydir.exe" %*
if exist "%DAYDIR_CWD_FILE%" (
  for /f "usebackq delims=" %%d in ("%DAYDIR_CWD_FILE%") do set "DAYDIR_TARGET=%%d"
  del "%DAYDIR_CWD_FILE%" >nul 2>&1
)
endlocal & if not "%DAYDIR_TARGET%"=="" cd /d "%DAYDIR_TARGET%"
