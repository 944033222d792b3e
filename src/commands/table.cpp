// The 65 command words in the order they are compared.
#include <unordered_map>

#include "commands/commands.hpp"
#include "commands/handlers.hpp"

namespace qlumen {

namespace {

struct Row {
  const char16_t* word;
  Handler handler;
};

const Row kCommands[] = {
    {u"/msg", CmdMsg},         {u"/exit", CmdExit},       {u"/go", CmdGo},
    {u"/delay", CmdDelay},     {u"/gosub", CmdGosub},     {u"/ret", CmdRet},
    {u"/array", CmdArray},     {u"/if", CmdIf},           {u"/color", CmdColor},
    {u"/bcolor", CmdBcolor},   {u"/cls", CmdCls},         {u"/font", CmdFont},
    {u"/locate", CmdLocate},   {u"/line", CmdLine},       {u"/box", CmdBox},
    {u"/boxf", CmdBoxf},       {u"/pset", CmdPset},       {u"/circle", CmdCircle},
    {u"/screen", CmdScreen},   {u"/pload", CmdPload},     {u"/copy", CmdCopy},
    {u"/scopy", CmdScopy},     {u"/mcopy", CmdMcopy},     {u"/mscopy", CmdMscopy},
    {u"/rnd", CmdRnd},         {u"/repeat", CmdRepeat},   {u"/loop", CmdLoop},
    {u"/inkey", CmdInkey},     {u"/keyst", CmdKeyst},     {u"/mouse", CmdMouse},
    {u"/point", CmdPoint},     {u"/paint", CmdPaint},     {u"/link", CmdLink},
    {u"/retlnk", CmdRetlnk},   {u"/dialog", CmdDialog},   {u"/len", CmdLen},
    {u"/mid", CmdMid},         {u"/instr", CmdInstr},     {u"/str", CmdStr},
    {u"/val", CmdVal},         {u"/music", CmdMusic},     {u"/se", CmdSe},
    {u"/input", CmdInput},     {u"/title", CmdTitle},     {u"/open", CmdOpen},
    {u"/read", CmdRead},       {u"/write", CmdWrite},     {u"/close", CmdClose},
    {u"/getms", CmdGetms},     {u"/selfile", CmdSelfile}, {u"/time", CmdTime},
    {u"/date", CmdDate},       {u"/asc", CmdAsc},         {u"/chr", CmdChr},
    {u"/ver", CmdVer},         {u"/chkrect", CmdChkrect}, {u"/picsave", CmdPicsave},
    {u"/print", CmdPrint},     {u"/ntrade", CmdNtrade},   {u"/strade", CmdStrade},
    {u"/hex", CmdHex},         {u"/lcase", CmdLcase},     {u"/ucase", CmdUcase},
    {u"/pngsave", CmdPngsave}, {u"/picsavep", CmdPngsave},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == 65);

}  // namespace

int CommandCount() { return int(sizeof kCommands / sizeof kCommands[0]); }

const char16_t* CommandWord(int index) { return kCommands[index].word; }

int MachineCommands::Find(TextView lowerWord) const {
  // Words are distinct, so a hash lookup finds the same row as comparing in order.
  static const std::unordered_map<Text, int> index = [] {
    std::unordered_map<Text, int> m;
    for (int i = 0; i < CommandCount(); ++i) m.emplace(kCommands[i].word, i);
    return m;
  }();
  auto it = index.find(Text(lowerWord));
  return it == index.end() ? -1 : it->second;
}

void MachineCommands::Run(int index, const Text& argument) { kCommands[index].handler(m_, argument); }

}  // namespace qlumen
