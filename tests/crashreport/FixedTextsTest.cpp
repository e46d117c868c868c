// The reporter's fixed texts: the tables complete, and every default text
// at its index.
#include <gtest/gtest.h>

#include <iterator>

#include "crashreport/FixedTexts.h"

// Checks that none of the three text tables has a null slot, then spot-checks a few entries at
// their ends and at named indices.
TEST(OptionsTexts, TablesAreComplete) {
    // ASSERT rather than EXPECT: a null entry ends the test here, so the EXPECT_STREQ lines below
    // never read a table with a gap, and the streamed index names the empty slot.
    for (int i = 0; i < MessageTypeCount; ++i) ASSERT_NE(EVals[i], nullptr) << i;
    for (int i = 0; i < EMsgsCount; ++i) ASSERT_NE(EMsgs[i], nullptr) << i;
    for (int i = 0; i < ShowOptionCount; ++i) ASSERT_NE(EShowOptions[i], nullptr) << i;
    // The first EVals entry, a two-line entry whose lines are joined by CRLF, and the last one,
    // reached through their enum names rather than numbers.
    EXPECT_STREQ(EVals[mtInformationMsgCaption], "Information.");
    EXPECT_STREQ(EVals[mtDialog_ErrorMsgCaption],
                 "An error has occurred during program execution.\r\n"
                 "Please read the following information for further details.");
    EXPECT_STREQ(EVals[mtCPU_MemoryDump], "Memory Dump");
    // EMsgs is checked only at both ends, index 0 and EMsgsCount - 1, which pins its length as
    // well as its order.
    EXPECT_STREQ(EMsgs[0], "Texts");
    EXPECT_STREQ(EMsgs[EMsgsCount - 1], "Memory Dump");
    // EShowOptions is indexed by its own enum; this entry holds two names joined by a vertical
    // bar, compared as one string.
    EXPECT_STREQ(EShowOptions[OSLanguage], "Operating System|Language");
}

// The default texts, each at its index.
TEST(OptionsTexts, EveryDefaultTextAtItsIndex) {
    // One row per message type: the index it must sit at, the enum name that should equal that
    // index, and the default text stored there.
    const struct {
        int index;
        TMessageType type;
        const char* text;
    } texts[] = {
        {0, mtInformationMsgCaption, "Information."},
        {1, mtQuestionMsgCaption, "Question."},
        {2, mtDialog_Caption, "Error."},
        {3, mtDialog_ErrorMsgCaption,
         "An error has occurred during program execution.\r\n"
         "Please read the following information for further details."},
        {4, mtDialog_GeneralCaption, "General"},
        {5, mtDialog_GeneralHeader, "General Information"},
        {6, mtDialog_CallStackCaption, "Call Stack"},
        {7, mtDialog_CallStackHeader, "Call Stack Information"},
        {8, mtDialog_ModulesCaption, "Modules"},
        {9, mtDialog_ModulesHeader, "Modules Information"},
        {10, mtDialog_CPUCaption, "CPU"},
        {11, mtDialog_CPUHeader, "CPU Information"},
        {12, mtDialog_OKButtonCaption, "&OK"},
        {13, mtDialog_TerminateButtonCaption, "&Terminate"},
        {14, mtDialog_RestartButtonCaption, "&Restart"},
        {15, mtDialog_DetailsButtonCaption, "&Details"},
        {16, mtDialog_EmailMessage, "&Send this error via Email"},
        {17, mtDialog_ScreenshotMessage, "&Attach a Screenshot image"},
        {18, mtDialog_CopyMessage, "&Copy to Clipboard"},
        {19, mtLog_AppHeader, "Application"},
        {20, mtLog_AppStartDate, "Start Date"},
        {21, mtLog_AppName, "Name/Description"},
        {22, mtLog_AppVersionNumber, "Version Number"},
        {23, mtLog_AppParameters, "Parameters"},
        {24, mtLog_ExcHeader, "Exception"},
        {25, mtLog_ExcDate, "Date"},
        {26, mtLog_ExcAddress, "Address"},
        {27, mtLog_ExcModule, "Module"},
        {28, mtLog_ExcType, "Type"},
        {29, mtLog_ExcMessage, "Message"},
        {30, mtLog_ActCtrlsHeader, "Active Controls"},
        {31, mtLog_ActCtrlsFormClass, "Form Class"},
        {32, mtLog_ActCtrlsFormText, "Form Text"},
        {33, mtLog_ActCtrlsControlClass, "Control Class"},
        {34, mtLog_ActCtrlsControlText, "Control Text"},
        {35, mtLog_CmpHeader, "Computer"},
        {36, mtLog_CmpName, "Name"},
        {37, mtLog_CmpUser, "User"},
        {38, mtLog_CmpTotalMemory, "Total Memory"},
        {39, mtLog_CmpFreeMemory, "Free Memory"},
        {40, mtLog_CmpTotalDisk, "Total Disk"},
        {41, mtLog_CmpFreeDisk, "Free Disk"},
        {42, mtLog_OSHeader, "Operating System"},
        {43, mtLog_OSType, "Type"},
        {44, mtLog_OSBuildN, "Build #"},
        {45, mtLog_OSUpdate, "Update"},
        {46, mtLog_OSLanguage, "Language"},
        {47, mtCallStack_Address, "Address"},
        {48, mtCallStack_Name, "Module"},
        {49, mtCallStack_Unit, "Unit"},
        {50, mtCallStack_Class, "Class"},
        {51, mtCallStack_Procedure, "Procedure/Method"},
        {52, mtCallStack_Line, "Line"},
        {53, mtSMTPDialog_Caption, "SMTP."},
        {54, mtSMTPDialog_Message, "Message"},
        {55, mtSMTPDialog_Resolving, "Resolving MX record..."},
        {56, mtSMTPDialog_Connecting, "Connecting with SMTP server..."},
        {57, mtSMTPDialog_Connected, "Connected with SMTP server."},
        {58, mtSMTPDialog_Sending, "Sending message..."},
        {59, mtReproduceDialog_Caption, "Request"},
        {60, mtReproduceDialog_Request, "Please describe the steps to reproduce the error:"},
        {61, mtReproduceDialog_OKButtonCaption, "&OK"},
        {62, mtModules_Handle, "Handle"},
        {63, mtModules_Name, "Name"},
        {64, mtModules_Description, "Description"},
        {65, mtModules_Version, "Version"},
        {66, mtModules_Size, "Size"},
        {67, mtModules_Path, "Path"},
        {68, mtCPU_Registers, "Registers"},
        {69, mtCPU_Stack, "Stack"},
        {70, mtCPU_MemoryDump, "Memory Dump"},
    };
    // The rows run from 0 to 70, 71 in all, so this fails when a message type is added or dropped
    // without a matching row. ASSERT stops the test before the loop compares a table of the wrong
    // length.
    ASSERT_EQ(std::size(texts), size_t(MessageTypeCount));
    for (const auto& t : texts) {
        // Ties each enum name to its number, so reordering the enum breaks this line even when the
        // text table stays the same.
        EXPECT_EQ(int(t.type), t.index);
        // The text is looked up by the plain index rather than the enum, so a drift in either the
        // enum or the table shows up in one of these two lines.
        EXPECT_STREQ(EVals[t.index], t.text) << t.index;
    }
}
