; The Windows installer of the board, kazamiban-<version>-setup.exe, made by scripts/build-windows.sh
; with makensis from the folder the zip holds:
;   makensis -INPUTCHARSET UTF8 -DVERSION=2.02 -DFILEVERSION=2.2.0.0 -DSTAGE=<folder>
;            -DFILES=<files.nsh> -DOUTFILE=<setup.exe> [-DSIGN=<command>] installer.nsi
; By default it installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\kazamiban; with /AllUsers, run as an administrator, for every user of the
; machine into Program Files. /S installs silently with the defaults. What it adds: the programs,
; the Start-menu entry 風見盤 (the board in the user's own desk), the entry under installed
; programs and, if chosen, the start at sign-in (the value Kazamiban of the Run key, as
; `kazamiban.exe --autostart on` sets it). The uninstaller removes exactly these and never a desk
; folder: the desks' files are the users' own.

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "風見盤"
!define COMPANY "風見盤の開発者 (the Kazamiban developers)"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kazamiban"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Kazamiban"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\kazamiban"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${FILEVERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} ${VERSION} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright 2026 ${COMPANY}"

; The installer and its uninstaller are signed once made, when the build was given a certificate.
!ifdef SIGN
!finalize '${SIGN} "%1"'
!uninstfinalize '${SIGN} "%1"'
!endif

!define MUI_ICON "kazamiban.ico"
!define MUI_UNICON "kazamiban.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kazamiban.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "--own-desk"
!define MUI_FINISHPAGE_RUN_TEXT "風見盤を開く"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Var AllUsers

; /AllUsers: for every user, which needs an administrator. Without it, for this user alone.
!macro ChooseUsers un
Function ${un}ChooseUsers
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AllUsers" $1
    ${If} ${Errors}
        StrCpy $AllUsers 0
        SetShellVarContext current
    ${Else}
        UserInfo::GetAccountType
        Pop $1
        ${If} $1 != "Admin"
            MessageBox MB_ICONSTOP "すべてのユーザー向けに入れるには、管理者として実行してください。" /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        StrCpy $AllUsers 1
        SetShellVarContext all
    ${EndIf}
    SetRegView 64
FunctionEnd
!macroend
!insertmacro ChooseUsers ""
!insertmacro ChooseUsers "un."

Function .onInit
    ; The default folder as this user's (for all users $LOCALAPPDATA names another folder); a
    ; folder given with /D stays.
    SetShellVarContext current
    StrCpy $R9 "$LOCALAPPDATA\Programs\kazamiban"
    Call ChooseUsers
    ${If} $AllUsers == 1
    ${AndIf} $INSTDIR == $R9
        StrCpy $INSTDIR "$PROGRAMFILES64\kazamiban"
    ${EndIf}
FunctionEnd

Section "風見盤" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The Start-menu entry: the board in the user's own desk (%LOCALAPPDATA%\kazamiban).
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kazamiban.exe" "--own-desk" \
        "$INSTDIR\kazamiban.exe" 0 SW_SHOWNORMAL "" "行き先案内板"

    ; The entry under installed programs, in the hive of the users it was installed for.
    ${If} $AllUsers == 1
        StrCpy $0 "/AllUsers"
    ${Else}
        StrCpy $0 ""
    ${EndIf}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kazamiban.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S $0'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

; Start at sign-in: the same Run value `kazamiban.exe --autostart on` writes (for all users in the
; machine's Run key).
Section "サインイン時に風見盤を開く" SecAutostart
    WriteRegStr SHCTX "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\kazamiban.exe" --own-desk'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "風見盤の本体 (kazamiban.exe、kazamiban-ctl.exe) とスタート メニューの項目"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Windows へのサインイン時に風見盤を自分専用の机のフォルダで開きます"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
    Call un.ChooseUsers
FunctionEnd

; Removes the installed files one by one and the folders they leave empty: a desk's files that
; a user kept in the program's folder stay, as every desk folder does.
Section "Uninstall"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ; The start at sign-in, whether the installer or `--autostart on` set it.
    DeleteRegValue SHCTX "${RUN_KEY}" "${RUN_VALUE}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
