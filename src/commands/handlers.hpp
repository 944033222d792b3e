// Every command handler, by area; the table in table.cpp puts them in dispatch
// order. Each receives its Call (machine.hpp). A command with kept code
// (CmdWord's WordKept) names it in its row beside its handler.
#pragma once
#include "commands/machine.hpp"
#include "core/failure.hpp"

namespace qlumen {

// flow.cpp
void CmdExit(Call& call);
void CmdGo(Call& call);
void GoKept(Machine& machine, StatementCache& statement);
void CmdDelay(Call& call);
void CmdGosub(Call& call);
void GosubKept(Machine& machine, StatementCache& statement);
void CmdRet(Call& call);
void RetKept(Machine& machine, StatementCache& statement);
void CmdArray(Call& call);
void CmdIf(Call& call);
void IfKept(Machine& machine, StatementCache& statement);
void CmdRepeat(Call& call);
void CmdLoop(Call& call);
void LoopKept(Machine& machine, StatementCache& statement);
void CmdLink(Call& call);
void CmdRetlnk(Call& call);

// graphics.cpp
void CmdColor(Call& call);
void CmdBcolor(Call& call);
void CmdCls(Call& call);
void CmdLine(Call& call);
void CmdBox(Call& call);
void CmdBoxf(Call& call);
void CmdPset(Call& call);
void CmdCircle(Call& call);
void CmdScreen(Call& call);
void CmdPoint(Call& call);
void CmdPaint(Call& call);
void CmdCopy(Call& call);
void CmdScopy(Call& call);
void CmdMcopy(Call& call);
void CmdMscopy(Call& call);

// text_output.cpp
void CmdMsg(Call& call);
void CmdFont(Call& call);
void CmdLocate(Call& call);
void CmdPrint(Call& call);

// pictures.cpp
void CmdPload(Call& call);
void CmdPicsave(Call& call);
void CmdPngsave(Call& call);

// strings.cpp
void CmdRnd(Call& call);
void CmdLen(Call& call);
void CmdMid(Call& call);
void CmdInstr(Call& call);
void CmdStr(Call& call);
void CmdVal(Call& call);
void CmdGetms(Call& call);
void CmdTime(Call& call);
void CmdDate(Call& call);
void CmdAsc(Call& call);
void CmdChr(Call& call);
void CmdVer(Call& call);
void CmdNtrade(Call& call);
void CmdStrade(Call& call);
void CmdHex(Call& call);
void CmdLcase(Call& call);
void CmdUcase(Call& call);

// input.cpp
void CmdInkey(Call& call);
void CmdKeyst(Call& call);
void CmdMouse(Call& call);
void CmdChkrect(Call& call);

// dialogs.cpp
struct DialogStyle {
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
};
// The buttons and icon of a /dialog type.
DialogStyle DialogStyleOf(int32_t type);
void CmdDialog(Call& call);
void CmdInput(Call& call);
void CmdTitle(Call& call);
void CmdSelfile(Call& call);

// datafile.cpp
void CmdOpen(Call& call);
void CmdRead(Call& call);
void CmdWrite(Call& call);
void CmdClose(Call& call);

// sound.cpp
void CmdMusic(Call& call);
void CmdSe(Call& call);

}  // namespace qlumen
