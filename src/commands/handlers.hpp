// Every command handler, by area; the table in table.cpp puts them in dispatch order.
#pragma once
#include "commands/machine.hpp"
#include "core/failure.hpp"

namespace qlumen {

// flow.cpp
void CmdExit(Machine& m, const Text& arg);
void CmdGo(Machine& m, const Text& arg);
void CmdDelay(Machine& m, const Text& arg);
void CmdGosub(Machine& m, const Text& arg);
void CmdRet(Machine& m, const Text& arg);
void CmdArray(Machine& m, const Text& arg);
void CmdIf(Machine& m, const Text& arg);
void CmdRepeat(Machine& m, const Text& arg);
void CmdLoop(Machine& m, const Text& arg);
void CmdLink(Machine& m, const Text& arg);
void CmdRetlnk(Machine& m, const Text& arg);

// graphics.cpp
void CmdColor(Machine& m, const Text& arg);
void CmdBcolor(Machine& m, const Text& arg);
void CmdCls(Machine& m, const Text& arg);
void CmdLine(Machine& m, const Text& arg);
void CmdBox(Machine& m, const Text& arg);
void CmdBoxf(Machine& m, const Text& arg);
void CmdPset(Machine& m, const Text& arg);
void CmdCircle(Machine& m, const Text& arg);
void CmdScreen(Machine& m, const Text& arg);
void CmdPoint(Machine& m, const Text& arg);
void CmdPaint(Machine& m, const Text& arg);
void CmdCopy(Machine& m, const Text& arg);
void CmdScopy(Machine& m, const Text& arg);
void CmdMcopy(Machine& m, const Text& arg);
void CmdMscopy(Machine& m, const Text& arg);

// text_output.cpp
void CmdMsg(Machine& m, const Text& arg);
void CmdFont(Machine& m, const Text& arg);
void CmdLocate(Machine& m, const Text& arg);
void CmdPrint(Machine& m, const Text& arg);

// pictures.cpp
void CmdPload(Machine& m, const Text& arg);
void CmdPicsave(Machine& m, const Text& arg);
void CmdPngsave(Machine& m, const Text& arg);

// strings.cpp
void CmdRnd(Machine& m, const Text& arg);
void CmdLen(Machine& m, const Text& arg);
void CmdMid(Machine& m, const Text& arg);
void CmdInstr(Machine& m, const Text& arg);
void CmdStr(Machine& m, const Text& arg);
void CmdVal(Machine& m, const Text& arg);
void CmdGetms(Machine& m, const Text& arg);
void CmdTime(Machine& m, const Text& arg);
void CmdDate(Machine& m, const Text& arg);
void CmdAsc(Machine& m, const Text& arg);
void CmdChr(Machine& m, const Text& arg);
void CmdVer(Machine& m, const Text& arg);
void CmdNtrade(Machine& m, const Text& arg);
void CmdStrade(Machine& m, const Text& arg);
void CmdHex(Machine& m, const Text& arg);
void CmdLcase(Machine& m, const Text& arg);
void CmdUcase(Machine& m, const Text& arg);

// input.cpp
void CmdInkey(Machine& m, const Text& arg);
void CmdKeyst(Machine& m, const Text& arg);
void CmdMouse(Machine& m, const Text& arg);
void CmdChkrect(Machine& m, const Text& arg);

// dialogs.cpp
struct DialogStyle {
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
};
// The buttons and icon of a /dialog type.
DialogStyle DialogStyleOf(int32_t type);
void CmdDialog(Machine& m, const Text& arg);
void CmdInput(Machine& m, const Text& arg);
void CmdTitle(Machine& m, const Text& arg);
void CmdSelfile(Machine& m, const Text& arg);

// datafile.cpp
void CmdOpen(Machine& m, const Text& arg);
void CmdRead(Machine& m, const Text& arg);
void CmdWrite(Machine& m, const Text& arg);
void CmdClose(Machine& m, const Text& arg);

// sound.cpp
void CmdMusic(Machine& m, const Text& arg);
void CmdSe(Machine& m, const Text& arg);

}  // namespace qlumen
