// The 65 command words in the order they are compared, each with its code:
// Dispatch<Handler> runs the handler every time; Dispatch<Handler, Kept>
// runs the handler the first time and the kept code from then on.
#include <unordered_map>

#include "commands/commands.hpp"
#include "commands/handlers.hpp"

namespace qlumen {

namespace {

// Each row pairs a command word, lower-case and with its leading slash, with the function pointer
// that runs that command.
struct Row {
  const char16_t* word;
  CommandCode code;
};

// A row's position is its index: Find returns it, and CommandWord and Code read by it. Inserting
// or moving a row changes every later index. /pngsave and /picsavep are two words for the same
// handler, CmdPngsave.
const Row kCommands[] = {
    {u"/msg", Dispatch<CmdMsg>},                {u"/exit", Dispatch<CmdExit>},              {u"/go", Dispatch<CmdGo, GoKept>},
    {u"/delay", Dispatch<CmdDelay>},            {u"/gosub", Dispatch<CmdGosub, GosubKept>}, {u"/ret", Dispatch<CmdRet, RetKept>},
    {u"/array", Dispatch<CmdArray>},            {u"/if", Dispatch<CmdIf, IfKept>},          {u"/color", Dispatch<CmdColor>},
    {u"/bcolor", Dispatch<CmdBcolor>},          {u"/cls", Dispatch<CmdCls>},                {u"/font", Dispatch<CmdFont>},
    {u"/locate", Dispatch<CmdLocate>},          {u"/line", Dispatch<CmdLine>},              {u"/box", Dispatch<CmdBox>},
    {u"/boxf", Dispatch<CmdBoxf>},              {u"/pset", Dispatch<CmdPset>},              {u"/circle", Dispatch<CmdCircle>},
    {u"/screen", Dispatch<CmdScreen>},          {u"/pload", Dispatch<CmdPload>},            {u"/copy", Dispatch<CmdCopy>},
    {u"/scopy", Dispatch<CmdScopy>},            {u"/mcopy", Dispatch<CmdMcopy>},            {u"/mscopy", Dispatch<CmdMscopy>},
    {u"/rnd", Dispatch<CmdRnd>},                {u"/repeat", Dispatch<CmdRepeat>},          {u"/loop", Dispatch<CmdLoop, LoopKept>},
    {u"/inkey", Dispatch<CmdInkey>},            {u"/keyst", Dispatch<CmdKeyst>},            {u"/mouse", Dispatch<CmdMouse>},
    {u"/point", Dispatch<CmdPoint>},            {u"/paint", Dispatch<CmdPaint>},            {u"/link", Dispatch<CmdLink>},
    {u"/retlnk", Dispatch<CmdRetlnk>},          {u"/dialog", Dispatch<CmdDialog>},          {u"/len", Dispatch<CmdLen>},
    {u"/mid", Dispatch<CmdMid>},                {u"/instr", Dispatch<CmdInstr>},            {u"/str", Dispatch<CmdStr>},
    {u"/val", Dispatch<CmdVal>},                {u"/music", Dispatch<CmdMusic>},            {u"/se", Dispatch<CmdSe>},
    {u"/input", Dispatch<CmdInput>},            {u"/title", Dispatch<CmdTitle>},            {u"/open", Dispatch<CmdOpen>},
    {u"/read", Dispatch<CmdRead>},              {u"/write", Dispatch<CmdWrite>},            {u"/close", Dispatch<CmdClose>},
    {u"/getms", Dispatch<CmdGetms>},            {u"/selfile", Dispatch<CmdSelfile>},        {u"/time", Dispatch<CmdTime>},
    {u"/date", Dispatch<CmdDate>},              {u"/asc", Dispatch<CmdAsc>},                {u"/chr", Dispatch<CmdChr>},
    {u"/ver", Dispatch<CmdVer>},                {u"/chkrect", Dispatch<CmdChkrect>},        {u"/picsave", Dispatch<CmdPicsave>},
    {u"/print", Dispatch<CmdPrint>},            {u"/ntrade", Dispatch<CmdNtrade>},          {u"/strade", Dispatch<CmdStrade>},
    {u"/hex", Dispatch<CmdHex>},                {u"/lcase", Dispatch<CmdLcase>},            {u"/ucase", Dispatch<CmdUcase>},
    {u"/pngsave", Dispatch<CmdPngsave>},        {u"/picsavep", Dispatch<CmdPngsave>},
};
// Stops the build when a row is added or removed without changing this count, so the count stays
// 65.
static_assert(sizeof kCommands / sizeof kCommands[0] == 65);

}  // namespace

// The count of rows in kCommands; every valid index is 0 up to one less than this.
int CommandCount() { return int(sizeof kCommands / sizeof kCommands[0]); }

// No bounds check: the index must come from Find or lie in 0 .. CommandCount()-1.
const char16_t* CommandWord(int index) { return kCommands[index].word; }

// Returns the row index of an exact, case-sensitive match, or -1 for any word not in the table.
// The caller must lower-case the word first, because every word in the table is lower-case.
int MachineCommands::Find(TextView lowerWord) const {
  // Words are distinct, so a hash lookup finds the same row as comparing in order.
  static const std::unordered_map<Text, int> index = [] {
    // The map is built on the first call only, and is then shared by every later call.
    std::unordered_map<Text, int> m;
    // emplace keeps the first row if a word is repeated, and the comment above requires the words
    // to be distinct.
    for (int i = 0; i < CommandCount(); ++i) m.emplace(kCommands[i].word, i);
    return m;
  }();
  // The view is copied into a Text because the map's key type is Text.
  auto it = index.find(Text(lowerWord));
  return it == index.end() ? -1 : it->second;
}

// Like CommandWord, this does no bounds check on the index.
CommandCode MachineCommands::Code(int index) const { return kCommands[index].code; }

}  // namespace qlumen
