#include "Parser.h"

#include "automation/TextCase.h"

namespace vbscript {
namespace {

using namespace ast;
using automation::EqualsNoCase;

// Nested expressions and blocks deeper than this are refused rather than risking the stack.
constexpr int kMaxNesting = 200;
// Operators in chains like a & b & c ... nest their left operands; this many may be open at once.
constexpr int kMaxChain = 1000;

class Parser {
 public:
  Parser(std::shared_ptr<SourceText> source, TokenList tokens)
      : source_(*source), tokens_(std::move(tokens)), unit_(std::make_unique<Unit>()) {
    unit_->source = std::move(source);
  }

  std::unique_ptr<Unit> Program() {
    ParseBlock(unit_->body);
    if (At(Tok::EndOfText)) return std::move(unit_);
    Fail(StrayTerminatorError(Peek().kind));
  }

  std::unique_ptr<Unit> Expression() {
    SkipStatementEnds();
    unit_->expression = ParseExpr();
    SkipStatementEnds();
    if (!At(Tok::EndOfText)) Fail(1025);
    return std::move(unit_);
  }

 private:
  // ---- Token access ----
  const Token& Peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < tokens_.tokens.size() ? tokens_.tokens[i] : tokens_.tokens.back();
  }
  bool At(Tok kind) const { return Peek().kind == kind; }
  const Token& Advance() {
    const Token& t = Peek();
    if (pos_ + 1 < tokens_.tokens.size()) ++pos_;
    return t;
  }
  bool Accept(Tok kind) {
    if (!At(kind)) return false;
    Advance();
    return true;
  }
  void Expect(Tok kind, int32_t error) {
    if (!Accept(kind)) Fail(error);
  }
  bool AtWord(const char16_t* word) const {
    return At(Tok::Identifier) && EqualsNoCase(IdentifierText(source_, Peek()), word);
  }
  bool AtStatementEnd() const {
    Tok k = Peek().kind;
    // "x = 3 End If": an End may close the block right after a statement.
    return k == Tok::EndOfStatement || k == Tok::Colon || k == Tok::EndOfText || k == Tok::End ||
           (singleLineIf_ > 0 && k == Tok::Else);
  }
  void SkipStatementEnds() {
    while (At(Tok::EndOfStatement) || At(Tok::Colon)) Advance();
  }
  void ExpectStatementEnd() {
    if (!AtStatementEnd()) Fail(1025);
  }
  [[noreturn]] void Fail(int32_t number) const { RaiseCompileError(number, source_, Peek().line, Peek().column); }

  // Property is a keyword only inside classes; elsewhere it names a variable.
  bool AtName() const { return At(Tok::Identifier) || At(Tok::Property); }
  bool AtPropertyHeader() const {
    if (!At(Tok::Property)) return false;
    const Token& next = Peek(1);
    return next.kind == Tok::Let || next.kind == Tok::Set ||
           (next.kind == Tok::Identifier && EqualsNoCase(IdentifierText(source_, next), u"get"));
  }

  automation::Text ExpectIdentifier() {
    if (!AtName()) Fail(1010);
    return automation::Text(IdentifierText(source_, Advance()));
  }

  template <class T>
  std::unique_ptr<T> Node(const Token& at) {
    auto node = std::make_unique<T>();
    node->line = at.line;
    node->column = at.column;
    return node;
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxNesting) parser.Fail(automation::errors::OutOfStackSpace);
    }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
  };

  static int32_t StrayTerminatorError(Tok kind) {
    if (kind == Tok::Loop) return 1038;
    if (kind == Tok::Next) return 1055;
    return 1024;
  }

  // ---- Blocks and statements ----

  static bool IsBlockEnd(Tok k) {
    return k == Tok::End || k == Tok::Else || k == Tok::ElseIf || k == Tok::Case || k == Tok::Next ||
           k == Tok::Loop || k == Tok::Wend || k == Tok::EndOfText;
  }

  void ParseBlock(Block& out) {
    DepthGuard guard(*this);
    for (;;) {
      SkipStatementEnds();
      if (IsBlockEnd(Peek().kind)) return;
      ParseStatement(out);
      ExpectStatementEnd();
    }
  }

  // "End <what>" closing a block.
  void ExpectEnd(Tok what, int32_t missingError) {
    if (!Accept(Tok::End)) Fail(At(Tok::Loop) ? 1038 : At(Tok::Next) ? 1055 : 1014);
    Expect(what, missingError);
  }

  void Add(Block& out, StmtPtr s) {
    if (s) out.push_back(std::move(s));
  }

  void ParseStatement(Block& out) {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::Identifier:
      case Tok::Dot:
      case Tok::Me: return Add(out, ParseCallOrAssign());
      case Tok::Call: Advance(); return Add(out, ParseCallKeyword(t));
      case Tok::Set: Advance(); return Add(out, ParseAssignment(t, true));
      case Tok::Let: Advance(); return Add(out, ParseAssignment(t, false));
      case Tok::Dim: Advance(); return ParseDimList();
      case Tok::Private:
      case Tok::Public: return ParseVisibility(out);
      case Tok::ReDim: Advance(); return Add(out, ParseReDim(t));
      case Tok::Erase: Advance(); return Add(out, ParseErase(t));
      case Tok::Const: Advance(); return ParseConstList();
      case Tok::If: Advance(); return Add(out, ParseIf(t));
      case Tok::Select: Advance(); return Add(out, ParseSelect(t));
      case Tok::For: Advance(); return Add(out, ParseFor(t));
      case Tok::Do: Advance(); return Add(out, ParseDo(t));
      case Tok::While: Advance(); return Add(out, ParseWhile(t));
      case Tok::Exit: Advance(); return Add(out, ParseExit(t));
      case Tok::On: Advance(); return Add(out, ParseOnError(t));
      case Tok::With: Advance(); return Add(out, ParseWith(t));
      case Tok::Sub:
      case Tok::Function: return ParseProcedure(true, false);
      case Tok::Option: Advance(); return ParseOption();
      case Tok::Stop: Advance(); return;
      case Tok::Property:
        if (AtPropertyHeader()) Fail(1048);
        return Add(out, ParseCallOrAssign());
      case Tok::Class: return ParseClass();
      default: Fail(1024);
    }
  }

  // A name with its member and argument chain: the target of a call or an assignment.
  struct Chain {
    ExprPtr expr;
    size_t lastParen = 0;   // token index of the '(' of the last argument list
    bool endsInArgs = false;
  };

  ExprList* ArgsOf(Expr& e, bool** hasParens) {
    if (e.kind == ExprKind::Name) {
      auto& n = static_cast<Name&>(e);
      *hasParens = &n.hasParens;
      return &n.args;
    }
    if (e.kind == ExprKind::Member) {
      auto& m = static_cast<Member&>(e);
      *hasParens = &m.hasParens;
      return &m.args;
    }
    return nullptr;
  }

  Chain ParseChain() {
    Chain chain;
    const Token& first = Peek();
    if (first.kind == Tok::Dot) {
      Advance();
      auto m = Node<Member>(first);
      m->name = ExpectIdentifier();
      chain.expr = std::move(m);
    } else if (first.kind == Tok::Me) {
      Advance();
      chain.expr = std::make_unique<Expr>(ExprKind::Me);
      chain.expr->line = first.line;
      chain.expr->column = first.column;
    } else {
      auto n = Node<Name>(first);
      n->name = ExpectIdentifier();
      chain.expr = std::move(n);
    }
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Tok::LParen) {
        chain.lastParen = pos_;
        chain.endsInArgs = true;
        bool* hasParens = nullptr;
        ExprList* args = ArgsOf(*chain.expr, &hasParens);
        if (args && !*hasParens) {
          *hasParens = true;
          ParseParenArgs(*args);
        } else {
          auto a = Node<Apply>(t);
          a->target = std::move(chain.expr);
          ParseParenArgs(a->args);
          chain.expr = std::move(a);
        }
      } else if (t.kind == Tok::Dot && !t.spaceBefore) {
        Advance();
        auto m = Node<Member>(t);
        m->object = std::move(chain.expr);
        m->name = ExpectIdentifier();
        chain.expr = std::move(m);
        chain.endsInArgs = false;
      } else {
        return chain;
      }
    }
  }

  void ParseParenArgs(ExprList& args) {
    Expect(Tok::LParen, 1005);
    if (Accept(Tok::RParen)) return;
    for (;;) {
      if (At(Tok::Comma) || At(Tok::RParen)) args.push_back(MissingArg());
      else args.push_back(ParseExpr());
      if (Accept(Tok::Comma)) continue;
      Expect(Tok::RParen, 1006);
      return;
    }
  }

  // Arguments of a call written without parentheses, up to the end of the statement.
  void ParseBareArgs(ExprList& args) {
    for (;;) {
      if (At(Tok::Comma)) args.push_back(MissingArg());
      else if (AtStatementEnd()) {
        args.push_back(MissingArg());
        return;
      } else
        args.push_back(ParseExpr());
      if (!Accept(Tok::Comma)) return;
    }
  }

  ExprPtr MissingArg() {
    auto lit = std::make_unique<Literal>(Variant::Missing());
    lit->line = Peek().line;
    lit->column = Peek().column;
    return lit;
  }

  StmtPtr ParseCallOrAssign() {
    const Token& start = Peek();
    Chain chain = ParseChain();
    if (At(Tok::Eq)) {
      Advance();
      auto s = Node<AssignStmt>(start);
      s->target = std::move(chain.expr);
      s->value = ParseExpr();
      return s;
    }
    if (chain.expr->kind == ExprKind::Me) Fail(1037);
    auto s = Node<CallStmt>(start);
    if (AtStatementEnd()) {
      ApplyCallParens(*chain.expr, chain.endsInArgs);
      s->target = std::move(chain.expr);
      return s;
    }
    // Arguments follow without parentheses; a '(' that ended the chain opened the first of them.
    if (chain.endsInArgs) {
      if (chain.expr->kind == ExprKind::Apply) Fail(1025);
      bool* hasParens = nullptr;
      ExprList* args = ArgsOf(*chain.expr, &hasParens);
      args->clear();
      *hasParens = false;
      pos_ = chain.lastParen;
    }
    bool* hasParens = nullptr;
    ExprList* args = ArgsOf(*chain.expr, &hasParens);
    if (!args) Fail(1025);
    ParseBareArgs(*args);
    s->target = std::move(chain.expr);
    return s;
  }

  // "f(a)" as a statement passes (a) by value; "f(a, b)" needs Call.
  void ApplyCallParens(Expr& target, bool endsInArgs) {
    if (!endsInArgs || target.kind == ExprKind::Apply) return;
    bool* hasParens = nullptr;
    ExprList* args = ArgsOf(target, &hasParens);
    if (args->size() > 1) Fail(1044);
    if (args->size() == 1 && (*args)[0]->kind != ExprKind::Literal) {
      auto p = std::make_unique<Paren>();
      p->line = (*args)[0]->line;
      p->column = (*args)[0]->column;
      p->inner = std::move((*args)[0]);
      (*args)[0] = std::move(p);
    }
  }

  StmtPtr ParseCallKeyword(const Token& start) {
    if (At(Tok::LParen)) {
      // Call (New C).M(): a parenthesised object with a member chain.
      auto s = Node<CallStmt>(start);
      s->viaCall = true;
      s->target = ParsePrimary();
      if (s->target->kind != ExprKind::Member && s->target->kind != ExprKind::Apply) Fail(1010);
      return s;
    }
    if (!AtName() && !At(Tok::Dot)) Fail(1010);
    Chain chain = ParseChain();
    auto s = Node<CallStmt>(start);
    s->viaCall = true;
    s->target = std::move(chain.expr);
    return s;
  }

  StmtPtr ParseAssignment(const Token& start, bool isSet) {
    if (!AtName() && !At(Tok::Dot)) Fail(1010);
    Chain chain = ParseChain();
    Expect(Tok::Eq, 1011);
    auto s = Node<AssignStmt>(start);
    s->target = std::move(chain.expr);
    s->isSet = isSet;
    s->value = isSet && At(Tok::New) ? ParseNew() : ParseExpr();
    return s;
  }

  // ---- Declarations ----

  std::vector<Declaration>& Dims() { return proc_ ? proc_->dims : unit_->dims; }

  void ParseDimList() {
    for (;;) {
      Dims().push_back(ParseDeclarator());
      if (!Accept(Tok::Comma)) return;
    }
  }

  // name or name(bounds) of a Dim, Public, Private or field list.
  Declaration ParseDeclarator() {
    const Token& t = Peek();
    Declaration d;
    d.name = ExpectIdentifier();
    d.line = t.line;
    d.column = t.column;
    if (Accept(Tok::LParen)) {
      d.isArray = true;
      if (!At(Tok::RParen)) {
        for (;;) {
          d.upperBounds.push_back(ExpectIntegerConstant());
          if (!Accept(Tok::Comma)) break;
        }
      }
      Expect(Tok::RParen, 1006);
    }
    return d;
  }

  int32_t ExpectIntegerConstant() {
    const Token& t = Peek();
    if (t.kind != Tok::Literal) Fail(1026);
    const Variant& v = tokens_.literals[static_cast<size_t>(t.literal)];
    if (v.Type() == automation::VarType::Integer) {
      Advance();
      return v.RawInteger();
    }
    if (v.Type() == automation::VarType::Long) {
      Advance();
      return v.RawLong();
    }
    Fail(1026);
  }

  void ParseVisibility(Block& out) {
    bool isPublic = Advance().kind == Tok::Public;
    if (At(Tok::Sub) || At(Tok::Function)) return ParseProcedure(isPublic, false);
    if (Accept(Tok::Const)) return ParseConstList();
    if (proc_) Fail(1024);
    (void)out;
    ParseDimList();
  }

  void ParseConstList() {
    for (;;) {
      const Token& t = Peek();
      ConstDecl c;
      c.name = ExpectIdentifier();
      c.line = t.line;
      c.column = t.column;
      Expect(Tok::Eq, 1011);
      c.value = ParseLiteralConstant();
      if (!AtStatementEnd() && !At(Tok::Comma)) Fail(1045);
      (proc_ ? proc_->consts : unit_->consts).push_back(std::move(c));
      if (!Accept(Tok::Comma)) return;
    }
  }

  Variant ParseLiteralConstant() {
    bool negate = false;
    while (At(Tok::Minus) || At(Tok::Plus)) {
      if (Advance().kind == Tok::Minus) negate = !negate;
    }
    const Token& t = Peek();
    Variant value;
    switch (t.kind) {
      case Tok::Literal: value = tokens_.literals[static_cast<size_t>(t.literal)]; break;
      case Tok::True: value = Variant(true); break;
      case Tok::False: value = Variant(false); break;
      case Tok::Null: value = Variant::Null(); break;
      case Tok::Empty: break;
      default: Fail(1045);
    }
    Advance();
    if (negate) {
      if (value.Type() == automation::VarType::Integer && value.RawInteger() != INT16_MIN)
        value = Variant(static_cast<int16_t>(-value.RawInteger()));
      else if (value.Type() == automation::VarType::Long && value.RawLong() != INT32_MIN)
        value = Variant(static_cast<int32_t>(-value.RawLong()));
      else if (value.Type() == automation::VarType::Double)
        value = Variant(-value.RawDouble());
      else
        Fail(1045);
    }
    return value;
  }

  StmtPtr ParseReDim(const Token& start) {
    auto s = Node<ReDimStmt>(start);
    if (AtWord(u"preserve")) {
      Advance();
      s->preserve = true;
    }
    for (;;) {
      ReDimStmt::Item item;
      item.target = Node<Name>(Peek());
      item.target->name = ExpectIdentifier();
      Expect(Tok::LParen, 1005);
      for (;;) {
        item.upperBounds.push_back(ParseExpr());
        if (!Accept(Tok::Comma)) break;
      }
      Expect(Tok::RParen, 1006);
      s->items.push_back(std::move(item));
      if (!Accept(Tok::Comma)) return s;
    }
  }

  StmtPtr ParseErase(const Token& start) {
    auto s = Node<EraseStmt>(start);
    for (;;) {
      auto n = Node<Name>(Peek());
      n->name = ExpectIdentifier();
      s->targets.push_back(std::move(n));
      if (!Accept(Tok::Comma)) return s;
    }
  }

  // Sub, Function or (in a class) Property Get / Let / Set, with its body.
  void ParseProcedure(bool isPublic, bool isDefault) {
    const Token& t = Peek();
    Tok kind = Advance().kind;
    auto proc = std::make_unique<Procedure>();
    if (kind == Tok::Property) {
      if (!class_) RaiseCompileError(1048, source_, t.line, t.column);
      if (AtWord(u"get")) proc->property = PropertyKind::Get;
      else if (At(Tok::Let)) proc->property = PropertyKind::Let;
      else if (At(Tok::Set)) proc->property = PropertyKind::Set;
      else Fail(1049);
      if (isDefault && proc->property != PropertyKind::Get) Fail(1058);
      Advance();
    }
    if (proc_) RaiseCompileError(1024, source_, t.line, t.column);
    proc->isFunction = kind == Tok::Function || proc->property == PropertyKind::Get;
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->line = t.line;
    proc->column = t.column;
    proc->name = ExpectIdentifier();
    if (Accept(Tok::LParen)) {
      if (!At(Tok::RParen)) {
        for (;;) {
          Param p;
          if (Accept(Tok::ByVal)) p.byRef = false;
          else Accept(Tok::ByRef);
          p.name = ExpectIdentifier();
          if (Accept(Tok::LParen)) Expect(Tok::RParen, 1006);
          proc->params.push_back(std::move(p));
          if (!Accept(Tok::Comma)) break;
        }
      }
      Expect(Tok::RParen, 1006);
    }
    if ((proc->property == PropertyKind::Let || proc->property == PropertyKind::Set) && proc->params.empty())
      RaiseCompileError(1054, source_, t.line, t.column);
    // The body may start on the header line: "Function F() F = 40 End Function". A procedure in a
    // top-level block is defined all the same; the loops around it are not its own.
    proc_ = proc.get();
    int saved[] = {blockDepth_, forDepth_, doDepth_, singleLineIf_};
    blockDepth_ = forDepth_ = doDepth_ = singleLineIf_ = 0;
    ParseBlock(proc->body);
    blockDepth_ = saved[0], forDepth_ = saved[1], doDepth_ = saved[2], singleLineIf_ = saved[3];
    proc_ = nullptr;
    if (kind == Tok::Property) ExpectEnd(Tok::Property, 1050);
    else ExpectEnd(kind, kind == Tok::Function ? 1015 : 1016);
    (class_ ? class_->procedures : unit_->procedures).push_back(std::move(proc));
  }

  void ParseClass() {
    const Token& t = Advance();
    if (proc_ || blockDepth_ > 0 || class_) RaiseCompileError(1024, source_, t.line, t.column);
    auto cls = std::make_unique<ClassDecl>();
    cls->line = t.line;
    cls->column = t.column;
    cls->name = ExpectIdentifier();
    ExpectStatementEnd();
    class_ = cls.get();
    for (;;) {
      SkipStatementEnds();
      if (At(Tok::End) || At(Tok::EndOfText)) break;
      ParseClassMember();
      ExpectStatementEnd();
    }
    class_ = nullptr;
    ExpectEnd(Tok::Class, 1047);
    unit_->classes.push_back(std::move(cls));
  }

  void ParseClassMember() {
    bool isPublic = true;
    bool isDefault = false;
    bool visibility = At(Tok::Public) || At(Tok::Private);
    if (visibility) {
      isPublic = Advance().kind == Tok::Public;
      if (AtWord(u"default")) {
        if (!isPublic) Fail(1057);
        Advance();
        isDefault = true;
      }
    } else if (Accept(Tok::Dim)) {
      visibility = true;
    }
    if (At(Tok::Sub) || At(Tok::Function) || At(Tok::Property)) return ParseProcedure(isPublic, isDefault);
    if (!visibility) Fail(1024);
    if (isDefault) Fail(1056);
    for (;;) {
      class_->fields.push_back(ParseDeclarator());
      class_->fieldIsPublic.push_back(isPublic);
      if (!Accept(Tok::Comma)) return;
    }
  }

  void ParseOption() {
    if (!AtWord(u"explicit")) Fail(1002);
    Advance();
    unit_->optionExplicit = true;
  }

  // ---- Control flow ----

  struct BlockScope {
    explicit BlockScope(Parser& p) : parser(p) { ++parser.blockDepth_; }
    ~BlockScope() { --parser.blockDepth_; }
    Parser& parser;
  };

  StmtPtr ParseIf(const Token& start) {
    auto s = Node<IfStmt>(start);
    IfStmt::Branch first;
    first.condition = ParseExpr();
    Expect(Tok::Then, 1017);
    if (!At(Tok::EndOfStatement) && !At(Tok::EndOfText)) {
      ParseSingleLineIf(*s, std::move(first));
      return s;
    }
    BlockScope scope(*this);
    ParseBlock(first.body);
    s->branches.push_back(std::move(first));
    for (;;) {
      if (Accept(Tok::ElseIf)) {
        IfStmt::Branch b;
        b.condition = ParseExpr();
        Expect(Tok::Then, 1017);
        ParseBlock(b.body);
        s->branches.push_back(std::move(b));
      } else if (Accept(Tok::Else)) {
        ParseBlock(s->elseBody);
        break;
      } else {
        break;
      }
    }
    ExpectEnd(Tok::If, 1012);
    return s;
  }

  void ParseSingleLineIf(IfStmt& s, IfStmt::Branch first) {
    ++singleLineIf_;
    ParseLineStatements(first.body);
    s.branches.push_back(std::move(first));
    if (Accept(Tok::Else)) ParseLineStatements(s.elseBody);
    --singleLineIf_;
    // "If c Then x = 3 End If" closes on its line; another End belongs to the enclosing block.
    if (At(Tok::End) && Peek(1).kind == Tok::If) {
      Advance();
      Advance();
    }
    if (!At(Tok::EndOfStatement) && !At(Tok::EndOfText) && !At(Tok::End)) Fail(1025);
  }

  // Statements separated by ':' up to the line end or an Else.
  void ParseLineStatements(Block& out) {
    DepthGuard guard(*this);
    for (;;) {
      while (Accept(Tok::Colon)) {
      }
      if (At(Tok::EndOfStatement) || At(Tok::EndOfText) || At(Tok::Else) || At(Tok::End)) return;
      ParseStatement(out);
      if (!AtStatementEnd()) Fail(1025);
    }
  }

  StmtPtr ParseSelect(const Token& start) {
    Expect(Tok::Case, 1021);
    auto s = Node<SelectStmt>(start);
    s->test = ParseExpr();
    ExpectStatementEnd();
    SkipStatementEnds();
    BlockScope scope(*this);
    while (Accept(Tok::Case)) {
      SelectStmt::Case c;
      if (Accept(Tok::Else)) {
        s->hasElse = true;
      } else {
        for (;;) {
          if (At(Tok::Is)) Fail(1002);
          c.values.push_back(ParseExpr());
          if (At(Tok::To)) Fail(1002);
          if (!Accept(Tok::Comma)) break;
        }
      }
      // A statement may follow the values on the same line.
      ParseBlock(c.body);
      bool isElse = c.values.empty();
      s->cases.push_back(std::move(c));
      if (isElse) break;
    }
    if (!At(Tok::End)) Fail(At(Tok::EndOfText) ? 1014 : 1021);
    ExpectEnd(Tok::Select, 1022);
    return s;
  }

  std::unique_ptr<Name> ParseLoopVariable() {
    if (!At(Tok::Identifier)) Fail(1010);
    auto n = Node<Name>(Peek());
    n->name = ExpectIdentifier();
    return n;
  }

  StmtPtr ParseFor(const Token& start) {
    BlockScope scope(*this);
    if (Accept(Tok::Each)) {
      auto s = Node<ForEachStmt>(start);
      s->element = ParseLoopVariable();
      Expect(Tok::In, 1046);
      s->collection = ParseExpr();
      ExpectStatementEnd();
      ParseLoopBody(s->body, forDepth_);
      return s;
    }
    auto s = Node<ForStmt>(start);
    s->counter = ParseLoopVariable();
    Expect(Tok::Eq, 1011);
    s->start = ParseExpr();
    Expect(Tok::To, 1013);
    s->end = ParseExpr();
    if (AtWord(u"step")) {
      Advance();
      s->step = ParseExpr();
    }
    ExpectStatementEnd();
    ParseLoopBody(s->body, forDepth_);
    return s;
  }

  void ParseLoopBody(Block& body, int& depth) {
    ++depth;
    ParseBlock(body);
    --depth;
    if (!Accept(Tok::Next)) Fail(1020);
    if (At(Tok::Identifier)) Advance();
  }

  StmtPtr ParseDo(const Token& start) {
    BlockScope scope(*this);
    auto s = Node<DoStmt>(start);
    if (At(Tok::While) || At(Tok::Until)) {
      s->until = Advance().kind == Tok::Until;
      s->condition = ParseExpr();
    }
    ExpectStatementEnd();
    ++doDepth_;
    ParseBlock(s->body);
    --doDepth_;
    if (!Accept(Tok::Loop)) Fail(1019);
    if (At(Tok::While) || At(Tok::Until)) {
      if (s->condition) Fail(1025);
      s->until = Advance().kind == Tok::Until;
      s->condition = ParseExpr();
      s->testFirst = false;
    }
    return s;
  }

  StmtPtr ParseWhile(const Token& start) {
    BlockScope scope(*this);
    auto s = Node<DoStmt>(start);
    s->condition = ParseExpr();
    ExpectStatementEnd();
    ParseBlock(s->body);
    if (!Accept(Tok::Wend)) Fail(1018);
    return s;
  }

  StmtPtr ParseExit(const Token& start) {
    auto s = Node<ExitStmt>(start);
    Tok k = Peek().kind;
    bool inProperty = proc_ && proc_->property != PropertyKind::None;
    bool ok = (k == Tok::Do && doDepth_ > 0) || (k == Tok::For && forDepth_ > 0) ||
              (k == Tok::Sub && proc_ && !proc_->isFunction && !inProperty) ||
              (k == Tok::Function && proc_ && proc_->isFunction && !inProperty) || (k == Tok::Property && inProperty);
    if (!ok) Fail(1039);
    Advance();
    s->what = k == Tok::Do ? ExitKind::Do : k == Tok::For ? ExitKind::For : ExitKind::Procedure;
    return s;
  }

  StmtPtr ParseOnError(const Token& start) {
    if (!AtWord(u"error")) Fail(1002);
    Advance();
    auto s = Node<OnErrorStmt>(start);
    if (AtWord(u"resume")) {
      Advance();
      Expect(Tok::Next, 1002);
      s->resumeNext = true;
      return s;
    }
    if (AtWord(u"goto")) {
      Advance();
      const Token& t = Peek();
      if (t.kind == Tok::Literal) {
        const Variant& v = tokens_.literals[static_cast<size_t>(t.literal)];
        if (v.Type() == automation::VarType::Integer && v.RawInteger() == 0) {
          Advance();
          return s;
        }
      }
    }
    Fail(1002);
  }

  StmtPtr ParseWith(const Token& start) {
    BlockScope scope(*this);
    auto s = Node<WithStmt>(start);
    s->object = ParseExpr();
    ExpectStatementEnd();
    ParseBlock(s->body);
    ExpectEnd(Tok::With, 1029);
    return s;
  }

  // ---- Expressions, lowest precedence first ----

  using SubParser = ExprPtr (Parser::*)();

  ExprPtr BinaryLevel(SubParser next, std::initializer_list<std::pair<Tok, BinaryOp>> ops) {
    ExprPtr left = (this->*next)();
    int appended = 0;
    for (;;) {
      const Token& t = Peek();
      const BinaryOp* op = nullptr;
      for (const auto& [tok, o] : ops)
        if (t.kind == tok) op = &o;
      if (!op) {
        chain_ -= appended;
        return left;
      }
      if (++chain_ > kMaxChain) Fail(automation::errors::OutOfStackSpace);
      ++appended;
      Advance();
      auto b = Node<Binary>(t);
      b->op = *op;
      b->left = std::move(left);
      b->right = (this->*next)();
      left = std::move(b);
    }
  }

  ExprPtr ParseExpr() { return BinaryLevel(&Parser::ParseEqv, {{Tok::Imp, BinaryOp::Imp}}); }
  ExprPtr ParseEqv() { return BinaryLevel(&Parser::ParseXor, {{Tok::Eqv, BinaryOp::Eqv}}); }
  ExprPtr ParseXor() { return BinaryLevel(&Parser::ParseOr, {{Tok::Xor, BinaryOp::Xor}}); }
  ExprPtr ParseOr() { return BinaryLevel(&Parser::ParseAnd, {{Tok::Or, BinaryOp::Or}}); }
  ExprPtr ParseAnd() { return BinaryLevel(&Parser::ParseNot, {{Tok::And, BinaryOp::And}}); }

  ExprPtr ParseNot() {
    if (!At(Tok::Not)) return ParseComparison();
    DepthGuard guard(*this);
    auto u = Node<Unary>(Advance());
    u->op = UnaryOp::Not;
    u->operand = ParseNot();
    return u;
  }

  ExprPtr ParseComparison() {
    return BinaryLevel(&Parser::ParseConcat,
                       {{Tok::Eq, BinaryOp::Equal}, {Tok::Ne, BinaryOp::NotEqual}, {Tok::Lt, BinaryOp::Less},
                        {Tok::Gt, BinaryOp::Greater}, {Tok::Le, BinaryOp::LessEqual},
                        {Tok::Ge, BinaryOp::GreaterEqual}, {Tok::Is, BinaryOp::Is}});
  }
  ExprPtr ParseConcat() { return BinaryLevel(&Parser::ParseAdditive, {{Tok::Ampersand, BinaryOp::Concat}}); }
  ExprPtr ParseAdditive() {
    return BinaryLevel(&Parser::ParseModulo, {{Tok::Plus, BinaryOp::Add}, {Tok::Minus, BinaryOp::Subtract}});
  }
  ExprPtr ParseModulo() { return BinaryLevel(&Parser::ParseIntDivide, {{Tok::Mod, BinaryOp::Modulo}}); }
  ExprPtr ParseIntDivide() {
    return BinaryLevel(&Parser::ParseMultiplicative, {{Tok::Backslash, BinaryOp::IntDivide}});
  }
  ExprPtr ParseMultiplicative() {
    return BinaryLevel(&Parser::ParsePower, {{Tok::Star, BinaryOp::Multiply}, {Tok::Slash, BinaryOp::Divide}});
  }
  // ^ is left-associative and its operands may carry a sign: -3^2 is 9, 2^3^2 is 64.
  ExprPtr ParsePower() { return BinaryLevel(&Parser::ParseUnary, {{Tok::Caret, BinaryOp::Power}}); }

  ExprPtr ParseUnary() {
    // Not as the right operand of an operator: 5 > Not 0.
    if (At(Tok::Not)) return ParseNot();
    if (!At(Tok::Minus) && !At(Tok::Plus)) return ParsePrimary();
    DepthGuard guard(*this);
    auto u = Node<Unary>(Peek());
    u->op = Advance().kind == Tok::Minus ? UnaryOp::Negate : UnaryOp::Plus;
    u->operand = ParseUnary();
    return u;
  }

  ExprPtr LiteralNode(const Token& t, Variant v) {
    Advance();
    auto lit = std::make_unique<Literal>(std::move(v));
    lit->line = t.line;
    lit->column = t.column;
    return lit;
  }

  // Members and argument lists after a parenthesised expression: (New C).v, ((a))(1).
  ExprPtr ParsePostfix(ExprPtr expr) {
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Tok::Dot && !t.spaceBefore) {
        Advance();
        auto m = Node<Member>(t);
        m->object = std::move(expr);
        m->name = ExpectIdentifier();
        if (At(Tok::LParen) && !Peek().spaceBefore) {
          m->hasParens = true;
          ParseParenArgs(m->args);
        }
        expr = std::move(m);
      } else if (t.kind == Tok::LParen && !t.spaceBefore) {
        auto a = Node<Apply>(t);
        a->target = std::move(expr);
        ParseParenArgs(a->args);
        expr = std::move(a);
      } else {
        return expr;
      }
    }
  }

  ExprPtr ParseNew() {
    auto n = Node<New>(Advance());
    n->className = ExpectIdentifier();
    return n;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::Literal: return LiteralNode(t, tokens_.literals[static_cast<size_t>(t.literal)]);
      case Tok::True: return LiteralNode(t, Variant(true));
      case Tok::False: return LiteralNode(t, Variant(false));
      case Tok::Empty: return LiteralNode(t, Variant());
      case Tok::Null: return LiteralNode(t, Variant::Null());
      case Tok::Nothing: return LiteralNode(t, Variant::Nothing());
      case Tok::LParen: {
        DepthGuard guard(*this);
        Advance();
        auto p = Node<Paren>(t);
        p->inner = ParseExpr();
        Expect(Tok::RParen, 1006);
        return ParsePostfix(std::move(p));
      }
      case Tok::Property:
      case Tok::Identifier:
      case Tok::Dot:
      case Tok::Me: return ParseChain().expr;
      case Tok::New: return ParseNew();
      default: Fail(1023);
    }
  }

  const SourceText& source_;
  TokenList tokens_;
  std::unique_ptr<Unit> unit_;
  size_t pos_ = 0;
  int depth_ = 0;
  int chain_ = 0;
  int blockDepth_ = 0;
  int forDepth_ = 0;
  int doDepth_ = 0;
  int singleLineIf_ = 0;
  Procedure* proc_ = nullptr;
  ClassDecl* class_ = nullptr;
};

}  // namespace

std::unique_ptr<ast::Unit> ParseProgram(std::shared_ptr<SourceText> source) {
  TokenList tokens = Tokenize(*source);
  return Parser(std::move(source), std::move(tokens)).Program();
}

std::unique_ptr<ast::Unit> ParseExpressionUnit(std::shared_ptr<SourceText> source) {
  TokenList tokens = Tokenize(*source);
  return Parser(std::move(source), std::move(tokens)).Expression();
}

}  // namespace vbscript
