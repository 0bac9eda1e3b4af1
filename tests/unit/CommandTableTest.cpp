/*
 * Checks how an argument becomes a command. commandWord folds the argument's case, and findCommand
 * then takes only the whole word with its slash. Empty arguments are dropped before any are
 * counted, and the dump's file name comes from the second argument.
 */
#include "audit/AuditDump.h"
#include "audit/AuditSwitch.h"
#include "cli/Arguments.h"
#include "cli/CommandTable.h"

#include <gtest/gtest.h>

TEST(CommandTable, MatchesWholeWordsInAnyCase) {
  struct Case {
    const char* argument;
    CommandHandler expected;
  } cases[] = {
      {"/StartAudit", StartAudit}, {"/startaudit", StartAudit}, {"/STARTAUDIT", StartAudit},
      {"/StopAudit", StopAudit},   {"/sToPaUdIt", StopAudit},   {"/DumpAudit", DumpAudit},
      {"startaudit", nullptr},     {"/start", nullptr},         {"/startaudit.", nullptr},
      {"/startaudit ", nullptr},   {"-startaudit", nullptr},    {"/dump", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findCommand(commandWord(c.argument)), c.expected) << c.argument;
  }
}

TEST(CommandTable, LowerCasesOnlyTheLettersAToZ) {
  // Only A to Z are lowered; other letters, digits and punctuation pass through as they are.
  EXPECT_EQ(commandWord("/ÄBC-Ü_Z9"), "/Äbc-Ü_z9");
}

TEST(Arguments, DropsEmptyArgumentsBeforeCounting) {
  EXPECT_EQ(nonEmptyArguments({"", "/DumpAudit", "", "out.txt"}),
            (std::vector<std::string>{"/DumpAudit", "out.txt"}));
}

TEST(DumpFileName, IsTheSecondArgumentElseEventAuditTxt) {
  EXPECT_EQ(DumpFileName({"/dumpaudit"}), "EventAudit.txt");
  EXPECT_EQ(DumpFileName({"/dumpaudit", "a b.txt", "ignored"}), "a b.txt");
}
