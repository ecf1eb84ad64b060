; Windows x64 installer of the two plug-ins, built by the windows preset's dist target:
;   makensis -DVERSION=1.1.0 -DCOMPANY=Zarnholt -DSUITE="Vocal Strips" -DSTAGE=<folder>
;            -DOUTFILE=<setup.exe> VocalStrips.nsi
; STAGE holds what the zip holds: Tolvanex.vst3, OrvikVocal.vst3, OrvikVocal.dll, OrvikVocal.clap,
; README.txt, COPYING.txt.
;
; Where things go:
;   Tolvanex                     %CommonProgramFiles%\VST3\Tolvanex.vst3 (where every VST3 host looks)
;   Orvik Vocal GOLD (VST3)      %CommonProgramFiles%\VST3\OrvikVocal.vst3
;   Orvik Vocal GOLD (VST 2.4)   optional: a VST 2 folder chosen on a page, by default
;                                %ProgramFiles%\VSTPlugins, remembered for the next installation
;   Orvik Vocal GOLD (CLAP)      %CommonProgramFiles%\CLAP\OrvikVocal.clap (where every CLAP host looks)
;   uninstaller       %ProgramFiles%\<COMPANY>\<SUITE>, registered in Apps & features
;
; Command line (silent deployment):
;   /S                 no pages; everything selected unless left out below
;   /VST2DIR=<folder>  the VST 2 folder (quote it when it holds spaces: /VST2DIR="D:\Audio\VST")
;   /NOTOLVANEX        leave Tolvanex out
;   /NOORVIKVOCAL      leave Orvik Vocal GOLD out, in every format
;   /NOVST2            leave out Orvik Vocal GOLD's VST 2.4 module only
;   /NOORVIKCLAP       leave out Orvik Vocal GOLD's CLAP plug-in only
; Installing again, over the same or an older version, replaces the installed files; a plug-in
; left out keeps what an earlier installation put there. The uninstaller removes every plug-in
; that any installation put in place, the folders they created when they are empty, and the
; registry keys.

!macro RequireDefine name
  !ifndef ${name}
    !error "define ${name} on the command line (-D${name}=...)"
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine COMPANY
!insertmacro RequireDefine SUITE
!insertmacro RequireDefine STAGE
!insertmacro RequireDefine OUTFILE

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${SUITE}"
!define SETTINGS_KEY "Software\${COMPANY}\${SUITE}"
!define VST3_DIR "$COMMONFILES64\VST3"
!define TOLVANEX_BUNDLE "${VST3_DIR}\Tolvanex.vst3"
!define ORVIK_BUNDLE "${VST3_DIR}\OrvikVocal.vst3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
!define ORVIK_CLAP "${CLAP_DIR}\OrvikVocal.clap"

Name "${SUITE} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${SUITE}"
BrandingText "${COMPANY} ${SUITE} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "ProductName" "${SUITE}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${SUITE} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COMPANY}, GNU General Public License version 3"

Var Vst2Dir

; --- Pages -------------------------------------------------------------------------------------

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

; The read-me with the licence: nothing to accept, Next goes on.
!define MUI_PAGE_HEADER_TEXT "Read me and licence"
!define MUI_PAGE_HEADER_SUBTEXT "What ${SUITE} installs, and the terms it comes under."
!define MUI_LICENSEPAGE_TEXT_TOP "Scroll down for the licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Press Next to choose the plug-ins to install."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/README.txt"

!insertmacro MUI_PAGE_COMPONENTS

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVst2PageUnlessSelected
!define MUI_PAGE_HEADER_TEXT "VST 2 plug-in folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where your host looks for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The VST 2.4 module of Orvik Vocal GOLD (OrvikVocal.dll) will be installed in the folder below, which your host must scan for VST 2 plug-ins. The folder is remembered for updates."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 plug-in folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Removes FOLDER and its parents up to and including CREATED, each only when empty. CREATED is
; the outermost folder an installation created on the way to FOLDER ("" when FOLDER was there).
!macro RemoveCreatedFolders folder created
  Push $R0
  StrCpy $R0 "${folder}"
  ${If} "${created}" != ""
    ${Do}
      RMDir $R0
      ${IfThen} $R0 == "${created}" ${|} ${ExitDo} ${|}
      ${GetParent} $R0 $R0
    ${LoopUntil} $R0 == ""
  ${EndIf}
  Pop $R0
!macroend

; --- Installation ------------------------------------------------------------------------------

Section "Tolvanex (VST3)" SecTolvanex
  ; The bundle is replaced whole, so nothing of an earlier version stays inside it.
  RMDir /r "${TOLVANEX_BUNDLE}"
  SetOutPath "${VST3_DIR}"
  File /r "${STAGE}/Tolvanex.vst3"
  WriteRegDWORD HKLM "${SETTINGS_KEY}" "Tolvanex" 1
SectionEnd

Section "Orvik Vocal GOLD (VST3)" SecOrvikVocal
  RMDir /r "${ORVIK_BUNDLE}"
  SetOutPath "${VST3_DIR}"
  File /r "${STAGE}/OrvikVocal.vst3"
  WriteRegDWORD HKLM "${SETTINGS_KEY}" "OrvikVocal" 1
SectionEnd

; For hosts without VST3, and projects that still hold the VST 2.4 instance (hosts that know the
; VST3 replace it with the VST3 by themselves).
Section "Orvik Vocal GOLD (VST 2.4)" SecOrvikVocalVst2
  ; One spelling per folder: no trailing backslash (except after a drive letter).
  StrCpy $0 $Vst2Dir 1 -1
  StrLen $1 $Vst2Dir
  ${If} $0 == "\"
  ${AndIf} $1 > 3
    StrCpy $Vst2Dir $Vst2Dir -1
  ${EndIf}

  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst2Dir"
  ${If} $0 != $Vst2Dir
    ; A copy left in the folder of an earlier installation would show up twice in a host.
    ${If} $0 != ""
      Delete "$0\OrvikVocal.dll"
      ReadRegStr $1 HKLM "${SETTINGS_KEY}" "Vst2DirCreated"
      !insertmacro RemoveCreatedFolders $0 $1
    ${EndIf}
    ; The outermost folder that this installation creates, for the uninstaller.
    StrCpy $0 $Vst2Dir
    StrCpy $1 ""
    ${DoUntil} ${FileExists} "$0\*.*"
      StrCpy $1 $0
      ${GetParent} $0 $0
    ${LoopUntil} $0 == ""
    WriteRegStr HKLM "${SETTINGS_KEY}" "Vst2DirCreated" $1
  ${EndIf}
  SetOutPath $Vst2Dir
  File "${STAGE}/OrvikVocal.dll"
  WriteRegStr HKLM "${SETTINGS_KEY}" "Vst2Dir" $Vst2Dir
SectionEnd

Section "Orvik Vocal GOLD (CLAP)" SecOrvikClap
  SetOutPath "${CLAP_DIR}"
  File "${STAGE}/OrvikVocal.clap"
  WriteRegDWORD HKLM "${SETTINGS_KEY}" "OrvikClap" 1
SectionEnd

Section "-Uninstaller"
  SetOutPath $INSTDIR
  File "${STAGE}/README.txt"
  File "${STAGE}/COPYING.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${SUITE} (Tolvanex, Orvik Vocal GOLD)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; Size in KiB of everything installed, by this and earlier installations.
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "Tolvanex"
  ${If} $0 == 1
    ${GetSize} "${TOLVANEX_BUNDLE}" "/S=0K" $0 $2 $3
    IntOp $1 $1 + $0
  ${EndIf}
  ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "OrvikVocal"
  ${If} $0 == 1
    ${GetSize} "${ORVIK_BUNDLE}" "/S=0K" $0 $2 $3
    IntOp $1 $1 + $0
  ${EndIf}
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst2Dir"
  ${If} $0 != ""
    ${GetSize} "$0" "/M=OrvikVocal.dll /S=0K /G=0" $0 $2 $3
    IntOp $1 $1 + $0
  ${EndIf}
  ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "OrvikClap"
  ${If} $0 == 1
    ${GetSize} "${CLAP_DIR}" "/M=OrvikVocal.clap /S=0K /G=0" $0 $2 $3
    IntOp $1 $1 + $0
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

Function .onInit
  SetRegView 64

  ; The VST 2 folder: the command line's, else the one of the last installation, else the usual.
  StrCpy $Vst2Dir "$PROGRAMFILES64\VSTPlugins"
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst2Dir"
  ${If} $0 != ""
    StrCpy $Vst2Dir $0
  ${EndIf}

  ${GetParameters} $1
  Push $1
  Call GetVst2DirOption
  Pop $0
  ${IfNot} ${Errors}
    ; A full path: a drive letter, or a network share.
    StrCpy $2 $0 2 1
    StrCpy $3 $0 2
    ${If} $2 != ":\"
    ${AndIf} $3 != "\\"
      MessageBox MB_ICONSTOP "/VST2DIR needs a full path such as C:\VSTPlugins, not $\"$0$\"." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $Vst2Dir $0
  ${EndIf}

  ClearErrors
  ${GetOptions} $1 "/NOTOLVANEX" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecTolvanex}
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/NOORVIKVOCAL" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecOrvikVocal}
    !insertmacro UnselectSection ${SecOrvikVocalVst2}
    !insertmacro UnselectSection ${SecOrvikClap}
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/NOVST2" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecOrvikVocalVst2}
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/NOORVIKCLAP" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecOrvikClap}
  ${EndIf}
FunctionEnd

;  Pops the parameters; pushes the value of /VST2DIR= (case does not matter), with the error flag
; clear, or an empty string with the error flag set when there is none. Three spellings:
;   /VST2DIR=C:\VST          up to the next " /" or the end
;   /VST2DIR="C:\My VST"     as cmd.exe passes it
;   "/VST2DIR=C:\My VST"     the whole argument quoted, as PowerShell and many tools pass it
Function GetVst2DirOption
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  StrLen $R1 $R0
  StrCpy $R2 0
  ${Do}
    ${If} $R2 >= $R1
      StrCpy $R0 ""
      SetErrors
      Goto done
    ${EndIf}
    StrCpy $R3 $R0 9 $R2
    ${IfThen} $R3 == "/VST2DIR=" ${|} ${ExitDo} ${|}
    IntOp $R2 $R2 + 1
  ${Loop}

  ; The value ends at a closing quote when it, or the whole argument, starts with one.
  StrCpy $R4 ""
  ${If} $R2 > 0
    IntOp $R3 $R2 - 1
    StrCpy $R3 $R0 1 $R3
    ${IfThen} $R3 == "$\"" ${|} StrCpy $R4 "$\"" ${|}
  ${EndIf}
  IntOp $R2 $R2 + 9
  StrCpy $R3 $R0 1 $R2
  ${If} $R4 == ""
  ${AndIf} $R3 == "$\""
    StrCpy $R4 "$\""
    IntOp $R2 $R2 + 1
  ${EndIf}

  StrCpy $R0 $R0 "" $R2
  StrCpy $R2 0
  ${Do}
    StrCpy $R3 $R0 1 $R2
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ${If} $R4 == "$\""
      ${IfThen} $R3 == "$\"" ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $R3 $R0 2 $R2
      ${IfThen} $R3 == " /" ${|} ${ExitDo} ${|}
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  StrCpy $R0 $R0 $R2
  ; Trailing blanks are not part of a folder name.
  ${Do}
    StrCpy $R3 $R0 1 -1
    ${IfThen} $R3 != " " ${|} ${ExitDo} ${|}
    StrCpy $R0 $R0 -1
  ${Loop}
  ClearErrors

  done:
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

Function SkipVst2PageUnlessSelected
  ${IfNot} ${SectionIsSelected} ${SecOrvikVocalVst2}
    Abort
  ${EndIf}
FunctionEnd

; --- Uninstallation ----------------------------------------------------------------------------

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "Tolvanex"
  ReadRegDWORD $1 HKLM "${SETTINGS_KEY}" "OrvikVocal"
  ${IfThen} $0 == 1 ${|} RMDir /r "${TOLVANEX_BUNDLE}" ${|}
  ${IfThen} $1 == 1 ${|} RMDir /r "${ORVIK_BUNDLE}" ${|}
  ; The VST3 folder goes too when nothing else is in it.
  ${If} $0 == 1
  ${OrIf} $1 == 1
    RMDir "${VST3_DIR}"
  ${EndIf}

  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst2Dir"
  ${If} $0 != ""
    Delete "$0\OrvikVocal.dll"
    ReadRegStr $1 HKLM "${SETTINGS_KEY}" "Vst2DirCreated"
    !insertmacro RemoveCreatedFolders $0 $1
  ${EndIf}

  ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "OrvikClap"
  ${If} $0 == 1
    Delete "${ORVIK_CLAP}"
    RMDir "${CLAP_DIR}"
  ${EndIf}

  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\COPYING.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The company folder, when no other product of ours is in it.
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
SectionEnd
