#pragma once
// Run-time type information for objects that are stored by name: every class lists its
// published properties in order (its base classes' first), each with its name, kind, ordinal
// range and accessors, and knows its own class name. Storage code walks these tables instead
// of knowing the classes.
//
// Declaring a class:
//
//     class TConfig : public TXMLClass {
//         KORVEX_PUBLISHED(TConfig, TXMLClass)
//     public:
//         qint32 Port = 0;
//     };
//
//     const TPropertyTable &TConfig::StaticPublishedProperties()
//     {
//         static const TPropertyTable table = TPublished<TConfig>().Field("Port", &TConfig::Port);
//         return table;
//     }
//
// The kind and the range follow from the member's C++ type, so they cannot disagree with it.

#include <QChar>
#include <QFlags>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

class TPersistent;

enum class TPropertyKind {
    Integer,
    Char,          // an 8-bit character, read and written as its code
    WChar,         // a 16-bit character, read and written as its code
    Set,           // a bit mask
    Boolean,
    Enumeration,   // any enumeration other than Boolean, by its ordinal value
    Float,
    String,
    Class,         // a nested object, owned by the object that publishes it
    // Kinds that storage writes as empty and never reads:
    Method,
    Int64,
    Variant,
};

// The natural value of each kind: ordinal kinds carry a 32-bit integer, Float a double, String
// a text, Class an object; the ignored kinds carry nothing.
using TPropertyValue = std::variant<std::monostate, qint32, double, QString, TPersistent *>;

struct TPropertyInfo {
    QString Name;
    TPropertyKind Kind = TPropertyKind::Integer;
    qint32 MinValue = 0;   // ordinal kinds only; 0 for the others
    qint32 MaxValue = 0;
    std::function<TPropertyValue(const TPersistent &)> Get;
    std::function<void(TPersistent &, const TPropertyValue &)> Set;   // empty for read-only

    bool IsReadOnly() const { return !Set; }
    bool IsIgnored() const;   // a kind storage writes as empty and never reads
};

class TPropertyTable {
public:
    int Count() const { return static_cast<int>(Properties.size()); }
    const TPropertyInfo &operator[](int index) const { return Properties.at(size_t(index)); }
    auto begin() const { return Properties.begin(); }
    auto end() const { return Properties.end(); }

    // Appends a property; a name already in the table (here or in a base class) is a
    // programming error and throws std::logic_error.
    void Append(TPropertyInfo property);

private:
    std::vector<TPropertyInfo> Properties;
};

// The root of every class with published properties. Objects with identity: not copyable.
class TPersistent {
public:
    TPersistent() = default;
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;

    static const TPropertyTable &StaticPublishedProperties();
    virtual const TPropertyTable &PublishedProperties() const { return StaticPublishedProperties(); }
    virtual QString ClassName() const { return QStringLiteral("TPersistent"); }

    // Class-typed properties of a class must hold objects of this type (see TPublished).
    using TClassPropertyBase = TPersistent;
};

// Placed at the top of a class body, like Q_OBJECT: names the class and its direct base, and
// declares the static table that the class then defines with TPublished.
#define KORVEX_PUBLISHED(Class, Base)                                                          \
public:                                                                                    \
    using Inherited = Base;                                                                \
    static const TPropertyTable &StaticPublishedProperties();                              \
    const TPropertyTable &PublishedProperties() const override                             \
    {                                                                                      \
        return StaticPublishedProperties();                                                \
    }                                                                                      \
    QString ClassName() const override { return QStringLiteral(#Class); }                  \
                                                                                           \
private:

namespace PublishedDetail {

template <class T> struct IsUniquePtr : std::false_type {};
template <class T> struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};
template <class T> struct IsFlags : std::false_type {};
template <class E> struct IsFlags<QFlags<E>> : std::true_type {};
template <class T> struct IsFunction : std::false_type {};
template <class F> struct IsFunction<std::function<F>> : std::true_type {};

template <class T> constexpr bool IsObjectPointer = std::is_pointer_v<T> || IsUniquePtr<T>::value;

template <class T> TPersistent *objectOf(const T &holder)
{
    if constexpr (std::is_pointer_v<T>)
        return holder;
    else
        return holder.get();
}

template <class T> using PointeeOf = std::remove_cvref_t<decltype(*std::declval<T>())>;

// How a C++ type maps onto a property kind and its natural value.
template <class T> struct Codec {
    static constexpr TPropertyKind kind()
    {
        if constexpr (std::is_same_v<T, bool>)
            return TPropertyKind::Boolean;
        else if constexpr (std::is_same_v<T, char>)
            return TPropertyKind::Char;
        else if constexpr (std::is_same_v<T, QChar>)
            return TPropertyKind::WChar;
        else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, quint64>)
            return TPropertyKind::Int64;
        else if constexpr (std::is_integral_v<T>) {
            static_assert(sizeof(T) < sizeof(qint32) || (sizeof(T) == sizeof(qint32) && std::is_signed_v<T>),
                          "an integer property must fit a 32-bit signed ordinal");
            return TPropertyKind::Integer;
        }
        else if constexpr (std::is_enum_v<T>)
            return TPropertyKind::Enumeration;
        else if constexpr (IsFlags<T>::value)
            return TPropertyKind::Set;
        else if constexpr (std::is_floating_point_v<T>)
            return TPropertyKind::Float;
        else if constexpr (std::is_same_v<T, QString>)
            return TPropertyKind::String;
        else if constexpr (IsObjectPointer<T>)
            return TPropertyKind::Class;
        else if constexpr (IsFunction<T>::value)
            return TPropertyKind::Method;
        else if constexpr (std::is_same_v<T, QVariant>)
            return TPropertyKind::Variant;
        else
            static_assert(!sizeof(T), "this type cannot be published");
    }

    static constexpr qint32 minValue()
    {
        if constexpr (std::is_same_v<T, char> || std::is_same_v<T, bool> || std::is_same_v<T, QChar>)
            return 0;
        else if constexpr (std::is_integral_v<T> && kind() == TPropertyKind::Integer)
            return qint32(std::numeric_limits<T>::min());
        else
            return 0;
    }

    static constexpr qint32 maxValue()
    {
        if constexpr (std::is_same_v<T, bool>)
            return 1;
        else if constexpr (std::is_same_v<T, char>)
            return 255;
        else if constexpr (std::is_same_v<T, QChar>)
            return 0xFFFF;
        else if constexpr (std::is_integral_v<T> && kind() == TPropertyKind::Integer)
            return qint32(std::numeric_limits<T>::max());
        else if constexpr (IsFlags<T>::value)
            return std::numeric_limits<qint32>::max();
        else
            return 0;
    }

    static TPropertyValue toValue(const T &value)
    {
        constexpr TPropertyKind k = kind();
        if constexpr (k == TPropertyKind::Boolean)
            return qint32(value ? 1 : 0);
        else if constexpr (k == TPropertyKind::Char)
            return qint32(static_cast<unsigned char>(value));
        else if constexpr (k == TPropertyKind::WChar)
            return qint32(value.unicode());
        else if constexpr (k == TPropertyKind::Integer || k == TPropertyKind::Enumeration)
            return qint32(value);
        else if constexpr (k == TPropertyKind::Set)
            return qint32(value.toInt());
        else if constexpr (k == TPropertyKind::Float)
            return double(value);
        else if constexpr (k == TPropertyKind::String)
            return value;
        else if constexpr (k == TPropertyKind::Class)
            return objectOf(value);
        else
            return std::monostate();
    }

    // Throws std::bad_variant_access when the value is not of the kind's natural type.
    static T fromValue(const TPropertyValue &value)
    {
        constexpr TPropertyKind k = kind();
        if constexpr (k == TPropertyKind::Boolean)
            return std::get<qint32>(value) != 0;
        else if constexpr (k == TPropertyKind::Char)
            return char(static_cast<unsigned char>(std::get<qint32>(value)));
        else if constexpr (k == TPropertyKind::WChar)
            return QChar(char16_t(std::get<qint32>(value)));
        else if constexpr (k == TPropertyKind::Integer || k == TPropertyKind::Enumeration)
            return T(std::get<qint32>(value));
        else if constexpr (k == TPropertyKind::Set)
            return T::fromInt(std::get<qint32>(value));
        else if constexpr (k == TPropertyKind::Float)
            return T(std::get<double>(value));
        else
            return std::get<QString>(value);
    }

    static constexpr bool writable()
    {
        constexpr TPropertyKind k = kind();
        return k != TPropertyKind::Class && k != TPropertyKind::Method && k != TPropertyKind::Int64
               && k != TPropertyKind::Variant;
    }
};

} // namespace PublishedDetail

// Builds the table of Owner: starts from the table of Owner's base (named by KORVEX_PUBLISHED)
// and appends Owner's own properties in declaration order. A class-typed property must hold
// the kind of object the owner's family allows (TClassPropertyBase), which is checked here at
// compile time.
template <class Owner> class TPublished {
public:
    TPublished() : Table(Owner::Inherited::StaticPublishedProperties())
    {
        static_assert(std::is_base_of_v<typename Owner::Inherited, Owner>,
                      "KORVEX_PUBLISHED names a base the class does not derive from");
    }

    // A data member; const members and nested objects are read-only.
    template <class T> TPublished &Field(const char *name, T Owner::*member)
    {
        using Value = std::remove_const_t<T>;
        static_assert(!std::is_enum_v<Value>, "publish an enumeration with Enumeration(), giving its range");
        TPropertyInfo property = describe<Value>(name);
        property.Get = [member](const TPersistent &object) {
            return PublishedDetail::Codec<Value>::toValue(static_cast<const Owner &>(object).*member);
        };
        if constexpr (!std::is_const_v<T> && PublishedDetail::Codec<Value>::writable())
            property.Set = [member](TPersistent &object, const TPropertyValue &value) {
                static_cast<Owner &>(object).*member = PublishedDetail::Codec<Value>::fromValue(value);
            };
        Table.Append(std::move(property));
        return *this;
    }

    // An enumeration member with its type's first and last value.
    template <class E> TPublished &Enumeration(const char *name, E Owner::*member, E first, E last)
    {
        static_assert(std::is_enum_v<E>);
        TPropertyInfo property = describe<E>(name);
        property.MinValue = qint32(first);
        property.MaxValue = qint32(last);
        property.Get = [member](const TPersistent &object) {
            return PublishedDetail::Codec<E>::toValue(static_cast<const Owner &>(object).*member);
        };
        property.Set = [member](TPersistent &object, const TPropertyValue &value) {
            static_cast<Owner &>(object).*member = PublishedDetail::Codec<E>::fromValue(value);
        };
        Table.Append(std::move(property));
        return *this;
    }

    // A property behind accessor functions; without a setter it is read-only.
    template <class T, class Arg = T>
    TPublished &Accessors(const char *name, T (Owner::*getter)() const, void (Owner::*setter)(Arg) = nullptr)
    {
        using Value = std::remove_cvref_t<T>;
        static_assert(!std::is_enum_v<Value>, "publish an enumeration with Enumeration(), giving its range");
        TPropertyInfo property = describe<Value>(name);
        property.Get = [getter](const TPersistent &object) {
            return PublishedDetail::Codec<Value>::toValue((static_cast<const Owner &>(object).*getter)());
        };
        if constexpr (PublishedDetail::Codec<Value>::writable())
            if (setter)
                property.Set = [setter](TPersistent &object, const TPropertyValue &value) {
                    (static_cast<Owner &>(object).*setter)(PublishedDetail::Codec<Value>::fromValue(value));
                };
        Table.Append(std::move(property));
        return *this;
    }

    operator TPropertyTable() const { return Table; }

private:
    template <class Value> static TPropertyInfo describe(const char *name)
    {
        using C = PublishedDetail::Codec<Value>;
        if constexpr (C::kind() == TPropertyKind::Class)
            static_assert(std::is_base_of_v<typename Owner::TClassPropertyBase, PublishedDetail::PointeeOf<Value>>,
                          "a nested object must belong to the owner's class family");
        TPropertyInfo property;
        property.Name = QString::fromUtf8(name);
        property.Kind = C::kind();
        property.MinValue = C::minValue();
        property.MaxValue = C::maxValue();
        return property;
    }

    TPropertyTable Table;
};
