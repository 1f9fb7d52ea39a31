#include "json/value.h"

#include <algorithm>
#include <limits>
#include <new>

namespace PnJson {
namespace {

// RetypeChild on the container that holds child; null when the container is neither kind.
Value* RetypeInContainer(Value* container, Value* child, std::int32_t type) {
    if (container->type == TypeObject) {
        return static_cast<ValueObject*>(container)->RetypeChild(child, type);
    }
    if (container->type == TypeArray) {
        return static_cast<ValueArray*>(container)->RetypeChild(child, type);
    }
    return nullptr;
}

}  // namespace

Value::Value(std::int32_t typeCode, Value* parentValue)
    : Handle(parentValue, this), type(typeCode) {}

Value* CreateValue(std::int32_t type, Value* parent) {
    switch (type) {
        case TypeNull:
            return new (std::nothrow) ValueNull(parent);
        case TypeObject:
            return new (std::nothrow) ValueObject(parent);
        case TypeBool:
            return new (std::nothrow) ValueBool(parent);
        case TypeString:
            return new (std::nothrow) ValueString(parent);
        case TypeLong:
            return new (std::nothrow) ValueLong(parent);
        case TypeArray:
            return new (std::nothrow) ValueArray(parent);
        default:
            return nullptr;
    }
}

Handle Handle::Member(const char16_t* key) {
    if (value == nullptr || key == nullptr) {
        return Handle();
    }
    if (value->type != TypeObject) {
        if (parent == nullptr) {
            return Handle();
        }
        value = RetypeInContainer(parent, value, TypeObject);
        if (value == nullptr) {
            return Handle();
        }
    }
    return static_cast<ValueObject*>(value)->FindOrAddMember(key);
}

Handle Handle::Element(std::int32_t index) {
    if (value == nullptr) {
        return Handle();
    }
    if (value->type != TypeArray) {
        if (parent == nullptr) {
            return Handle();
        }
        value = RetypeInContainer(parent, value, TypeArray);
        if (value == nullptr) {
            return Handle();
        }
    }
    if (index < 0) {
        return Handle();
    }
    auto* array = static_cast<ValueArray*>(value);
    if (index >= array->Count()) {
        // No storage holds a count past the largest index: the padding cannot grow that far.
        if (index == std::numeric_limits<std::int32_t>::max()) {
            throw std::bad_alloc();
        }
        array->Resize(index + 1);
    }
    return Handle(array, array->ElementAt(index));
}

std::int32_t Handle::Size() const {
    if (value == nullptr) {
        return 0;
    }
    if (value->type == TypeArray) {
        return static_cast<const ValueArray*>(value)->Count();
    }
    if (value->type == TypeObject) {
        return static_cast<std::int32_t>(static_cast<const ValueObject*>(value)->Entries().size());
    }
    return 0;
}

bool Handle::HasMember(const char16_t* key) const {
    if (value == nullptr || key == nullptr || value->type != TypeObject) {
        return false;
    }
    const Members& members = static_cast<const ValueObject*>(value)->Entries();
    return members.find(key) != members.end();
}

std::int32_t Handle::Type() const {
    return value == nullptr ? 0 : value->type;
}

const char16_t* Handle::AsString() const {
    if (value == nullptr || value->type != TypeString) {
        return nullptr;
    }
    return static_cast<const ValueString*>(value)->text.c_str();
}

std::int32_t Handle::AsInt() const {
    if (value == nullptr || value->type != TypeLong) {
        return 0;
    }
    return static_cast<const ValueLong*>(value)->number;
}

void Handle::SetString(const char16_t* text) {
    if (parent == nullptr || value == nullptr) {
        return;
    }
    value = RetypeInContainer(parent, value, TypeString);
    if (value != nullptr) {
        static_cast<ValueString*>(value)->SetString(text);
    }
}

void Handle::SetInt(std::int32_t number) {
    if (parent == nullptr || value == nullptr) {
        return;
    }
    value = RetypeInContainer(parent, value, TypeLong);
    if (value != nullptr) {
        static_cast<ValueLong*>(value)->number = number;
    }
}

void ValueString::SetString(const char16_t* newText) {
    if (newText == nullptr) {
        text.clear();
    } else {
        text.assign(newText);
    }
}

ValueArray::~ValueArray() {
    for (auto& element : elements) {
        element.reset();
    }
}

void ValueArray::Reserve(std::size_t count) {
    if (count <= elements.capacity()) {
        return;
    }
    if (count > elements.max_size()) {
        throw std::bad_alloc();
    }
    const std::size_t stepped = elements.capacity() + static_cast<std::size_t>(growthStep);
    elements.reserve(std::max(count, std::min(stepped, elements.max_size())));
}

void ValueArray::Append(std::unique_ptr<Value> element) {
    Reserve(elements.size() + 1);
    element->parent = this;
    element->place = Place{Count(), nullptr};
    elements.push_back(std::move(element));
}

void ValueArray::Resize(std::int32_t count) {
    if (count <= Count()) {
        return;
    }
    Reserve(static_cast<std::size_t>(count));
    while (Count() < count) {
        Append(std::make_unique<ValueNull>(this));
    }
}

Value* ValueArray::RetypeChild(Value* child, std::int32_t newType) {
    if (child == nullptr) {
        return nullptr;
    }
    if (child->type == newType) {
        return child;
    }
    // The child's own place is checked first; the scan finds the same slot when it is stale.
    std::int32_t index = child->place.index;
    if (child->parent != this || index < 0 || index >= Count() || elements[index].get() != child) {
        const auto found = std::find_if(
            elements.begin(), elements.end(),
            [child](const std::unique_ptr<Value>& element) { return element.get() == child; });
        if (found == elements.end()) {
            return nullptr;
        }
        index = static_cast<std::int32_t>(found - elements.begin());
    }
    Value* replacement = CreateValue(newType, this);
    if (replacement == nullptr) {
        return nullptr;
    }
    replacement->place = Place{index, nullptr};
    elements[index].reset(replacement);
    return replacement;
}

ValueObject::~ValueObject() {
    for (auto& member : members) {
        member.second.reset();
    }
}

Value* ValueObject::RetypeChild(Value* child, std::int32_t newType) {
    if (child == nullptr) {
        return nullptr;
    }
    if (child->type == newType) {
        return child;
    }
    Members::iterator entry = members.end();
    if (child->parent == this && child->place.member != nullptr &&
        child->place.member->second.get() == child) {
        entry = members.find(child->place.member->first);
    } else {
        entry = std::find_if(members.begin(), members.end(), [child](const MemberEntry& member) {
            return member.second.get() == child;
        });
    }
    if (entry == members.end()) {
        return nullptr;
    }
    Value* replacement = CreateValue(newType, this);
    if (replacement == nullptr) {
        return nullptr;
    }
    replacement->place = Place{0, &*entry};
    entry->second.reset(replacement);
    return replacement;
}

Handle ValueObject::FindOrAddMember(const char16_t* key) {
    auto entry = members.find(key);
    if (entry == members.end()) {
        entry = members.emplace(key, std::make_unique<ValueNull>(this)).first;
        entry->second->place = Place{0, &*entry};
    }
    return Handle(this, entry->second.get());
}

void ValueObject::Store(std::u16string key, std::unique_ptr<Value> member) {
    member->parent = this;
    const auto entry = members.try_emplace(std::move(key)).first;
    entry->second = std::move(member);
    entry->second->place = Place{0, &*entry};
}

Document::~Document() {
    delete value;
}

void Document::ReplaceRoot(Value* root) {
    delete value;
    value = root;
}

Handle Document::Element(std::int32_t index) {
    if (value == nullptr) {
        value = CreateValue(TypeArray, nullptr);
    }
    return Handle::Element(index);
}

}  // namespace PnJson
