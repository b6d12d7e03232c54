#pragma once
// An instance of a script class (New ClassName). To hosts it is an automation object whose public
// fields, methods and properties are reached by name; calls run in the engine that made it.
#include <memory>
#include <vector>

#include "Ast.h"
#include "CycleRegistry.h"
#include "automation/Object.h"

namespace vbscript {

class Interpreter;

class ScriptObject : public automation::Object, public Collectible {
 public:
  // `unit` keeps the class's code alive as long as the instance lives.
  ScriptObject(std::shared_ptr<Interpreter*> engine, std::shared_ptr<const ast::Unit> unit, const ast::ClassDecl& cls);
  ~ScriptObject() override;

  automation::DispId GetIdOfName(automation::TextView name) override;
  automation::Variant Invoke(automation::DispId id, uint32_t kind, automation::Arguments args) override;
  automation::Text TypeName() const override { return class_.name; }

  const ast::ClassDecl& Class() const noexcept { return class_; }
  std::vector<automation::Variant>& Fields() noexcept { return fields_; }

  automation::Object& AsObject() noexcept override { return *this; }
  void VisitValues(const std::function<void(const automation::Variant&)>& visit) const override;
  void DropValues() noexcept override;

 protected:
  // Runs Class_Terminate while the instance is still whole; an instance that it stores somewhere
  // lives on (and is not terminated again).
  void LastReleased() noexcept override;

 private:
  std::shared_ptr<Interpreter*> engine_;
  std::shared_ptr<const ast::Unit> unit_;
  const ast::ClassDecl& class_;
  std::vector<automation::Variant> fields_;
  bool terminated_ = false;
};

}  // namespace vbscript
