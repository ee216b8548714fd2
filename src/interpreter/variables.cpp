// The variable store: at most 50 variables, names of up to 8 characters
// found without regard to letter case; longer names are cut to 8.
#include "interpreter/interpreter.h"
#include "interpreter/run_error.h"
#include "startup/run.h"
#include "startup/script_lines.h"

namespace dosinst {

namespace {

std::string_view cut_name(std::string_view name) { return name.substr(0, MAX_NAME); }

}  // namespace

// The look-up key: the folded name and the kind, so that a and a& (string
// and numeric) are different variables.
std::string Interpreter::variable_key(std::string_view name, bool is_string) {
  std::string key;
  key.reserve(name.size() + 1);
  for (char c : cut_name(name)) key.push_back(fold_upper(c));
  key.push_back(is_string ? 's' : 'n');
  return key;
}

int Interpreter::find_variable(std::string_view name, bool is_string) const {
  auto it = var_index_.find(variable_key(name, is_string));
  return it == var_index_.end() ? -1 : it->second;
}

int Interpreter::create_variable(std::string_view name, bool is_string) {
  if (vars_.size() >= static_cast<size_t>(MAX_VARIABLES)) {
    blank_current_window(run_);
    run_error(run_, 0x10A, "RUNTIME: Too many variables.");
  }
  if (command_trace != nullptr && name.size() > static_cast<size_t>(MAX_NAME)) {
    trace_note("variable name '" + std::string(name) + "' cut to '" + std::string(cut_name(name)) + "'");
  }
  auto v = std::make_unique<Variable>();
  v->is_string = is_string;
  v->name = std::string(cut_name(name));
  v->num = 0;
  int index = static_cast<int>(vars_.size());
  vars_.push_back(std::move(v));
  var_index_.emplace(variable_key(name, is_string), index);
  return index;
}

const std::string* Interpreter::get_string_var(const std::string& name) const {
  int i = find_variable(name, true);
  return i < 0 ? nullptr : &vars_[i]->str;
}

const int32_t* Interpreter::get_number_var(const std::string& name) const {
  int i = find_variable(name, false);
  return i < 0 ? nullptr : &vars_[i]->num;
}

std::string& Interpreter::string_var_ref(const std::string& name) {
  int i = find_variable(name, true);
  if (i < 0) i = create_variable(name, true);
  return vars_[i]->str;
}

void Interpreter::set_string_var(const std::string& name, const std::string& value) {
  int i = find_variable(name, true);
  if (i < 0) i = create_variable(name, true);
  if (value.size() > static_cast<size_t>(MAX_STRING)) {
    blank_current_window(run_);
    run_error(run_, 0x10A, "RUNTIME: String variable %s too long.", vars_[i]->name.c_str());
  }
  vars_[i]->str = value;
}

void Interpreter::set_number_var(const std::string& name, int32_t value) {
  int i = find_variable(name, false);
  if (i < 0) i = create_variable(name, false);
  vars_[i]->num = value;
}

// The variables named by the current identifier token: the slot found is
// remembered with the token, since variables are never deleted. A name
// not found yet is looked up again the next time (its variable may have
// been made in between).
int32_t Interpreter::number_variable_of_token() {
  if (current_ != nullptr) {
    ScriptToken& t = *current_;
    if (t.number_slot < 0) t.number_slot = static_cast<int16_t>(find_variable(t.text, false));
    return t.number_slot >= 0 ? vars_[static_cast<size_t>(t.number_slot)]->num : 0;
  }
  const int32_t* v = get_number_var(*text_);
  return v == nullptr ? 0 : *v;
}

const std::string* Interpreter::string_variable_of_token() {
  if (current_ != nullptr) {
    ScriptToken& t = *current_;
    if (t.string_slot < 0) t.string_slot = static_cast<int16_t>(find_variable(t.text, true));
    return t.string_slot >= 0 ? &vars_[static_cast<size_t>(t.string_slot)]->str : nullptr;
  }
  return get_string_var(*text_);
}

// The slot of the variable `v` names, made when missing (after the value
// was computed, so an error in the expression comes first).
int Interpreter::slot_of(const VariableName& v, bool is_string) {
  if (v.token < 0) {
    int i = find_variable(v.name, is_string);
    return i >= 0 ? i : create_variable(v.name, is_string);
  }
  ScriptToken& t = tokens_[static_cast<size_t>(v.token)];
  int16_t& slot = is_string ? t.string_slot : t.number_slot;
  if (slot < 0) {
    int i = find_variable(t.text, is_string);
    slot = static_cast<int16_t>(i >= 0 ? i : create_variable(t.text, is_string));
  }
  return slot;
}

void Interpreter::assign_number(const VariableName& v, int32_t value) {
  vars_[static_cast<size_t>(slot_of(v, false))]->num = value;
}

void Interpreter::assign_string(const VariableName& v, const std::string& value) {
  const int i = slot_of(v, true);
  if (value.size() > static_cast<size_t>(MAX_STRING)) {
    blank_current_window(run_);
    run_error(run_, 0x10A, "RUNTIME: String variable %s too long.", vars_[static_cast<size_t>(i)]->name.c_str());
  }
  vars_[static_cast<size_t>(i)]->str = value;
}

}  // namespace dosinst
