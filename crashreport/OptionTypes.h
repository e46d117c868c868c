// The enumerations that the crash reporter's settings are made of.
#pragma once

#include <cstdint>

#include "vcl/TypInfo.h"

// The report header's fields that a report may show.
enum TShowOption : uint8_t {
    AppStartDate,
    AppName,
    AppVersionNumber,
    AppParameters,
    ExcDate,
    ExcAddress,
    ExcModule,
    ExcType,
    ExcMessage,
    ActCtlsFormClass,
    ActCtlsFormText,
    ActCtlsControlClass,
    ActCtlsControlText,
    CmpName,
    CmpUser,
    CmpTotalMemory,
    CmpFreeMemory,
    CmpTotalDisk,
    CmpFreeDisk,
    OSType,
    OSBuildN,
    OSUpdate,
    OSLanguage,
};
constexpr int ShowOptionCount = OSLanguage + 1;
// Stored in four bytes, one bit per option; the unused high bits are kept.
using TShowOptions = Set<TShowOption>;

// The indices of the customisable texts (TTavrinModuleOptions::CustomizedTexts).
enum TMessageType : uint8_t {
    mtInformationMsgCaption,
    mtQuestionMsgCaption,
    mtDialog_Caption,
    mtDialog_ErrorMsgCaption,
    mtDialog_GeneralCaption,
    mtDialog_GeneralHeader,
    mtDialog_CallStackCaption,
    mtDialog_CallStackHeader,
    mtDialog_ModulesCaption,
    mtDialog_ModulesHeader,
    mtDialog_CPUCaption,
    mtDialog_CPUHeader,
    mtDialog_OKButtonCaption,
    mtDialog_TerminateButtonCaption,
    mtDialog_RestartButtonCaption,
    mtDialog_DetailsButtonCaption,
    mtDialog_EmailMessage,
    mtDialog_ScreenshotMessage,
    mtDialog_CopyMessage,
    mtLog_AppHeader,
    mtLog_AppStartDate,
    mtLog_AppName,
    mtLog_AppVersionNumber,
    mtLog_AppParameters,
    mtLog_ExcHeader,
    mtLog_ExcDate,
    mtLog_ExcAddress,
    mtLog_ExcModule,
    mtLog_ExcType,
    mtLog_ExcMessage,
    mtLog_ActCtrlsHeader,
    mtLog_ActCtrlsFormClass,
    mtLog_ActCtrlsFormText,
    mtLog_ActCtrlsControlClass,
    mtLog_ActCtrlsControlText,
    mtLog_CmpHeader,
    mtLog_CmpName,
    mtLog_CmpUser,
    mtLog_CmpTotalMemory,
    mtLog_CmpFreeMemory,
    mtLog_CmpTotalDisk,
    mtLog_CmpFreeDisk,
    mtLog_OSHeader,
    mtLog_OSType,
    mtLog_OSBuildN,
    mtLog_OSUpdate,
    mtLog_OSLanguage,
    mtCallStack_Address,
    mtCallStack_Name,
    mtCallStack_Unit,
    mtCallStack_Class,
    mtCallStack_Procedure,
    mtCallStack_Line,
    mtSMTPDialog_Caption,
    mtSMTPDialog_Message,
    mtSMTPDialog_Resolving,
    mtSMTPDialog_Connecting,
    mtSMTPDialog_Connected,
    mtSMTPDialog_Sending,
    mtReproduceDialog_Caption,
    mtReproduceDialog_Request,
    mtReproduceDialog_OKButtonCaption,
    mtModules_Handle,
    mtModules_Name,
    mtModules_Description,
    mtModules_Version,
    mtModules_Size,
    mtModules_Path,
    mtCPU_Registers,
    mtCPU_Stack,
    mtCPU_MemoryDump,
};
constexpr int MessageTypeCount = mtCPU_MemoryDump + 1;

// The page of the report dialog shown first.
enum TForegroundType : uint8_t { ftGeneral, ftCallStack, ftModules, ftCPU };

enum TLogOption : uint8_t { loNoDuplicateErrors, loAppendReproduceText };
// Stored in one byte: bit 0 and bit 1.
using TLogOptions = Set<TLogOption>;

enum TEmailSendOptions : uint8_t { esoNoSend, esoEmailClient, esoSMTPClient, esoSMTPServer };

enum TTerminateBtnOperation : uint8_t { tbTerminate, tbRestart };

// Declared for the options editor; the reporter itself does not use them.
// Scoped, because the module list's own module type also has an mtUnknown.
enum class TLoadType : uint8_t { ltLoadModuleOptions, ltLoadDefaultOptions };
enum class TModuleType : uint8_t { mtUnknown, mtProgram, mtPackage, mtLibrary };
