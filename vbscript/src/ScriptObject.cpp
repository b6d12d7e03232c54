#include "ScriptObject.h"

#include "Interpreter.h"
#include "automation/TextCase.h"

namespace vbscript {

ScriptObject::ScriptObject(std::shared_ptr<Interpreter*> engine, std::shared_ptr<const ast::Unit> unit,
                           const ast::ClassDecl& cls)
    : engine_(std::move(engine)), unit_(std::move(unit)), class_(cls), fields_(cls.fields.size()) {}

ScriptObject::~ScriptObject() = default;

void ScriptObject::LastReleased() noexcept {
  if (terminated_ || !*engine_ || !class_.terminate) {
    delete this;
    return;
  }
  terminated_ = true;
  AddRef();
  (*engine_)->Terminate(*this);
  FinishRelease();
}

void ScriptObject::VisitValues(const std::function<void(const automation::Variant&)>& visit) const {
  for (const automation::Variant& field : fields_) visit(field);
}

void ScriptObject::DropValues() noexcept {
  // The fields keep their places: a host may still ask for them.
  std::vector<automation::Variant> old(fields_.size());
  old.swap(fields_);
}

automation::DispId ScriptObject::GetIdOfName(automation::TextView name) {
  for (size_t i = 0; i < class_.members.size(); ++i) {
    const ast::ClassMember& m = class_.members[i];
    if (m.isPublic && automation::EqualsNoCase(name, m.name)) return static_cast<automation::DispId>(i + 1);
  }
  return automation::kDispIdUnknown;
}

automation::Variant ScriptObject::Invoke(automation::DispId id, uint32_t kind, automation::Arguments args) {
  if (id == automation::kDispIdValue) id = class_.defaultMember + 1;
  if (id < 1 || static_cast<size_t>(id) > class_.members.size())
    automation::Raise(automation::errors::ObjectDoesNotSupportMember);
  const ast::ClassMember& member = class_.members[static_cast<size_t>(id - 1)];
  if (!member.isPublic) automation::Raise(automation::errors::ObjectDoesNotSupportMember);
  if (!*engine_) automation::Raise(automation::errors::ObjectRequired);
  return (*engine_)->InvokeMember(*this, member, kind, args);
}

}  // namespace vbscript
