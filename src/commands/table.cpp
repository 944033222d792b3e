// The 65 command words in the order they are compared.
#include <unordered_map>

#include "commands/commands.hpp"
#include "commands/handlers.hpp"

namespace qlumen {

namespace {

// A handler as the main loop calls it (the context is the Machine).
template <Handler H>
void Call(void* machine, StatementCache& statement) {
  H(*static_cast<Machine*>(machine), statement.argument);
}

struct Row {
  const char16_t* word;
  CommandCode code;
};

const Row kCommands[] = {
    {u"/msg", Call<CmdMsg>},           {u"/exit", Call<CmdExit>},         {u"/go", Call<CmdGo>},
    {u"/delay", Call<CmdDelay>},       {u"/gosub", Call<CmdGosub>},       {u"/ret", Call<CmdRet>},
    {u"/array", Call<CmdArray>},       {u"/if", Call<CmdIf>},             {u"/color", Call<CmdColor>},
    {u"/bcolor", Call<CmdBcolor>},     {u"/cls", Call<CmdCls>},           {u"/font", Call<CmdFont>},
    {u"/locate", Call<CmdLocate>},     {u"/line", Call<CmdLine>},         {u"/box", Call<CmdBox>},
    {u"/boxf", Call<CmdBoxf>},         {u"/pset", Call<CmdPset>},         {u"/circle", Call<CmdCircle>},
    {u"/screen", Call<CmdScreen>},     {u"/pload", Call<CmdPload>},       {u"/copy", Call<CmdCopy>},
    {u"/scopy", Call<CmdScopy>},       {u"/mcopy", Call<CmdMcopy>},       {u"/mscopy", Call<CmdMscopy>},
    {u"/rnd", Call<CmdRnd>},           {u"/repeat", Call<CmdRepeat>},     {u"/loop", Call<CmdLoop>},
    {u"/inkey", Call<CmdInkey>},       {u"/keyst", Call<CmdKeyst>},       {u"/mouse", Call<CmdMouse>},
    {u"/point", Call<CmdPoint>},       {u"/paint", Call<CmdPaint>},       {u"/link", Call<CmdLink>},
    {u"/retlnk", Call<CmdRetlnk>},     {u"/dialog", Call<CmdDialog>},     {u"/len", Call<CmdLen>},
    {u"/mid", Call<CmdMid>},           {u"/instr", Call<CmdInstr>},       {u"/str", Call<CmdStr>},
    {u"/val", Call<CmdVal>},           {u"/music", Call<CmdMusic>},       {u"/se", Call<CmdSe>},
    {u"/input", Call<CmdInput>},       {u"/title", Call<CmdTitle>},       {u"/open", Call<CmdOpen>},
    {u"/read", Call<CmdRead>},         {u"/write", Call<CmdWrite>},       {u"/close", Call<CmdClose>},
    {u"/getms", Call<CmdGetms>},       {u"/selfile", Call<CmdSelfile>},   {u"/time", Call<CmdTime>},
    {u"/date", Call<CmdDate>},         {u"/asc", Call<CmdAsc>},           {u"/chr", Call<CmdChr>},
    {u"/ver", Call<CmdVer>},           {u"/chkrect", Call<CmdChkrect>},   {u"/picsave", Call<CmdPicsave>},
    {u"/print", Call<CmdPrint>},       {u"/ntrade", Call<CmdNtrade>},     {u"/strade", Call<CmdStrade>},
    {u"/hex", Call<CmdHex>},           {u"/lcase", Call<CmdLcase>},       {u"/ucase", Call<CmdUcase>},
    {u"/pngsave", Call<CmdPngsave>},   {u"/picsavep", Call<CmdPngsave>},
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

CommandCode MachineCommands::Code(int index) const { return kCommands[index].code; }

}  // namespace qlumen
