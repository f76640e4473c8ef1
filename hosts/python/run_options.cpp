#include "hosts/python/run_options.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/option_values.h"

namespace py = pybind11;

namespace tessary::python {
namespace {

// The command line's options that take a value, by their keyword.
constexpr const char* numberOptions[] = {"s1", "s2", "s3", "scaling", "relief", "light", "memory", "threads"};
constexpr const char* textOptions[] = {"texture", "setting"};

bool oneOf(const std::string& name, const auto& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string typeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

bool isInteger(const py::handle& value) { return PyIndex_Check(value.ptr()) && !PyBool_Check(value.ptr()); }

// A whole number in decimal, however large.
std::string integerText(const py::handle& value) {
  PyObject* number = PyNumber_Index(value.ptr());
  if (number == nullptr) throw py::error_already_set();
  return py::str(py::reinterpret_steal<py::object>(number));
}

std::string numberText(const std::string& name, const py::handle& value) {
  if (!isInteger(value)) throw py::type_error(name + " must be an int, not " + typeName(value));
  return integerText(value);
}

bool flag(const std::string& name, const py::handle& value) {
  if (!PyBool_Check(value.ptr())) throw py::type_error(name + " must be True or False, not " + typeName(value));
  return value.ptr() == Py_True;
}

std::string text(const std::string& name, const py::handle& value) {
  if (!py::isinstance<py::str>(value)) throw py::type_error(name + " must be a str, not " + typeName(value));
  return value.cast<std::string>();
}

// A file's name given as a str or a path object.
std::string pathText(const std::string& name, const py::handle& value) {
  if (py::isinstance<py::str>(value) || !py::hasattr(value, "__fspath__")) return text(name, value);
  return text(name, py::module_::import("os").attr("fspath")(value));
}

// The whole numbers of a tuple or list, or none when `value` is neither.
std::optional<std::vector<std::string>> integers(const std::string& name, const py::handle& value) {
  if (!py::isinstance<py::tuple>(value) && !py::isinstance<py::list>(value)) return std::nullopt;
  std::vector<std::string> numbers;
  for (const py::handle item : value) numbers.push_back(numberText(name + "'s items", item));
  return numbers;
}

// A colour as "RRGGBB" or (r, g, b); a tuple that is no colour is handed on
// as written, for the command line to refuse.
std::string colourText(const std::string& name, const py::handle& value) {
  const std::optional<std::vector<std::string>> channels = integers(name, value);
  if (!channels) {
    if (!py::isinstance<py::str>(value)) throw py::type_error(name + " must be a str or an (r, g, b) tuple, not " + typeName(value));
    return value.cast<std::string>();
  }
  std::string hex;
  for (const std::string& channel : *channels) {
    const std::optional<long> level = host::parseInteger(channel);
    if (channels->size() != 3 || !level || *level < 0 || *level > 255) return py::repr(value);
    const char digits[] = "0123456789abcdef";
    hex += digits[*level / 16];
    hex += digits[*level % 16];
  }
  return hex;
}

std::string rectText(const std::string& name, const py::handle& value) {
  const std::optional<std::vector<std::string>> numbers = integers(name, value);
  if (!numbers) throw py::type_error(name + " must be an (x, y, width, height) tuple, not " + typeName(value));
  std::string joined;
  for (const std::string& number : *numbers) joined += (joined.empty() ? "" : ",") + number;
  return joined;
}

// The value of a control: a number, or the name of a list entry.
std::string controlText(const std::string& name, const py::handle& value) {
  if (isInteger(value)) return integerText(value);
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  throw py::type_error(name + " must be an int or a str, not " + typeName(value));
}

// The text `value` stands for as the command line's option `name`.
std::string optionText(const std::string& name, const py::handle& value) {
  if (oneOf(name, numberOptions)) return numberText(name, value);
  if (name == "texture") return pathText(name, value);
  if (name == "fg" || name == "bg") return colourText(name, value);
  if (name == "rect") return rectText(name, value);
  return text(name, value);
}

const ControlInfo* controlNamed(const EffectInfo& info, const std::string& keyword) {
  for (const ControlInfo& control : info.controls) {
    if (control.keyword == keyword) return &control;
  }
  return nullptr;
}

}  // namespace

cli::ApplyOptions applyOptionsOf(const EffectInfo& info, const py::dict& keywords, cli::FileJob* file) {
  cli::ApplyOptions options;
  options.optionPrefix = "";
  for (const auto& [key, value] : keywords) {
    const std::string name = py::str(key);
    if (const ControlInfo* control = controlNamed(info, keywordOf(name))) {
      options.labelled.push_back({control->label, controlText(name, value), name});
    } else if (name == "grey") {
      options.grey = flag(name, value);
    } else if (name == "invert") {
      options.invert = flag(name, value);
    } else if (file != nullptr && name == "rotate") {
      file->rotate = flag(name, value);
    } else if (file != nullptr && name == "format") {
      file->format = cli::outputFormatNamed(text(name, value), name);
    } else if (oneOf(name, numberOptions) || oneOf(name, textOptions) || name == "fg" || name == "bg" || name == "rect") {
      const std::vector<std::string> arguments{"--" + name, optionText(name, value)};
      std::size_t i = 0;
      cli::parseApplyOption(arguments, i, options);
    } else {
      // The command line's words for a control the effect does not have.
      options.labelled.push_back({name, "", name});
    }
  }
  return options;
}

}  // namespace tessary::python
