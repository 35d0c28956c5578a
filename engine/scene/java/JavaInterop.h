#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Engine
{

class AndroidJavaObject;
class AndroidJavaProxy;

/// A value crossing the Java boundary: null, text, int, long, bool, float, int[] or an object.
using JavaValue = std::variant<std::monostate, std::string, int, long long, bool, float, std::vector<int>,
                               std::shared_ptr<AndroidJavaObject>, std::shared_ptr<AndroidJavaProxy>>;
using JavaArgs = std::vector<JavaValue>;

/// Raised for an unknown class, method or field, or a value of the wrong type; the texts follow
/// the Java exceptions ("java.lang.ClassNotFoundException: <name>", "java.lang.NoSuchMethodError:
/// <name>", "java.lang.NoSuchFieldError: <name>").
class JavaException : public std::runtime_error
{
public:
    explicit JavaException(const std::string& what) : std::runtime_error(what) {}
};

/// The Java side of one object: what the registry's classes construct.
class IJavaInstance
{
public:
    virtual ~IJavaInstance() = default;
    virtual JavaValue Call(const std::string& method, const JavaArgs& args) = 0;
    virtual JavaValue Get(const std::string& field) = 0;
    virtual void Set(const std::string& field, const JavaValue& value) = 0;
};

/// A Java-side class as the desktop host (or a test) registers it: a constructor, static methods
/// and static fields by name. Methods may be called from any thread; a class guards its own state.
struct JavaClassDefinition
{
    std::function<std::shared_ptr<IJavaInstance>(const JavaArgs& args)> construct;
    std::map<std::string, std::function<JavaValue(const JavaArgs& args)>> staticMethods;
    std::map<std::string, std::function<JavaValue()>> staticFields;
};

/// An instance made of named methods and fields (a convenient `IJavaInstance`). Its fields are the
/// ones it was made with: getting or setting another raises NoSuchFieldError.
class JavaInstance : public IJavaInstance
{
public:
    std::map<std::string, std::function<JavaValue(const JavaArgs& args)>> methods;
    std::map<std::string, JavaValue> fields;
    JavaValue Call(const std::string& method, const JavaArgs& args) override;
    JavaValue Get(const std::string& field) override;
    void Set(const std::string& field, const JavaValue& value) override;

private:
    std::mutex _mutex;
};

/// The in-process stand-in for the Java VM: classes by fully qualified name.
class JavaRegistry
{
public:
    static void RegisterClass(const std::string& className, JavaClassDefinition definition);
    static void UnregisterClass(const std::string& className);
    static bool HasClass(const std::string& className);
    static std::shared_ptr<const JavaClassDefinition> Find(const std::string& className);
    static void Reset();
};

/// A Java object made by class name; instance and static calls with text, integer and boolean
/// arguments (and the other `JavaValue` kinds).
class AndroidJavaObject
{
public:
    struct WithArgs
    {
    };
    template <class... A>
    explicit AndroidJavaObject(const std::string& className, A&&... args)
        : AndroidJavaObject(WithArgs{}, className, JavaArgs{JavaValue(std::forward<A>(args))...})
    {
    }
    AndroidJavaObject(WithArgs, const std::string& className, const JavaArgs& args);
    virtual ~AndroidJavaObject() = default;

    const std::string& className() const { return _className; }

    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args)
    {
        return Convert<R>(CallValue(method, JavaArgs{JavaValue(std::forward<A>(args))...}), method);
    }
    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args)
    {
        return Convert<R>(CallStaticValue(method, JavaArgs{JavaValue(std::forward<A>(args))...}), method);
    }
    template <class R>
    R Get(const std::string& field)
    {
        return Convert<R>(GetValue(field), field);
    }
    template <class R>
    R GetStatic(const std::string& field)
    {
        return Convert<R>(GetStaticValue(field), field);
    }
    template <class V>
    void Set(const std::string& field, V&& value)
    {
        SetValue(field, JavaValue(std::forward<V>(value)));
    }

    JavaValue CallValue(const std::string& method, const JavaArgs& args);
    JavaValue CallStaticValue(const std::string& method, const JavaArgs& args);
    JavaValue GetValue(const std::string& field);
    JavaValue GetStaticValue(const std::string& field);
    void SetValue(const std::string& field, const JavaValue& value);
    /// The Java-side instance (null for a class object).
    const std::shared_ptr<IJavaInstance>& instance() const { return _instance; }

    /// Wraps an existing Java-side instance (what Java methods return as objects).
    static std::shared_ptr<AndroidJavaObject> Wrap(const std::string& className, std::shared_ptr<IJavaInstance> instance);

protected:
    struct ClassOnly
    {
    };
    AndroidJavaObject(const std::string& className, ClassOnly);

private:
    template <class R>
    static R Convert(const JavaValue& value, const std::string& name)
    {
        if constexpr (std::is_void_v<R>)
        {
            (void)value;
            (void)name;
        }
        else
        {
            // A Java null reads as the empty text or array, or as no object.
            if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, std::vector<int>>)
            {
                if (std::holds_alternative<std::monostate>(value))
                {
                    return R();
                }
            }
            if constexpr (std::is_same_v<R, std::shared_ptr<AndroidJavaObject>> ||
                          std::is_same_v<R, std::shared_ptr<AndroidJavaProxy>>)
            {
                if (std::holds_alternative<std::monostate>(value))
                {
                    return nullptr;
                }
            }
            if constexpr (std::is_same_v<R, long long>)
            {
                if (const int* i = std::get_if<int>(&value))
                {
                    return *i;
                }
            }
            if constexpr (std::is_same_v<R, float>)
            {
                if (const int* i = std::get_if<int>(&value))
                {
                    return static_cast<float>(*i);
                }
            }
            if (const R* r = std::get_if<R>(&value))
            {
                return *r;
            }
            throw JavaException("java.lang.ClassCastException: unexpected type of '" + name + "'");
        }
    }

    std::string _className;
    std::shared_ptr<const JavaClassDefinition> _class;
    std::shared_ptr<IJavaInstance> _instance;
};

/// Static access to a Java class by name.
class AndroidJavaClass : public AndroidJavaObject
{
public:
    explicit AndroidJavaClass(const std::string& className) : AndroidJavaObject(className, ClassOnly{}) {}
};

/// A Java interface implemented on our side. The Java side (the host) calls its methods by name
/// from its own threads through `Invoke`; subclasses add methods with `AddMethod` (or override
/// `Invoke`) and move work to the main thread themselves. Unknown methods raise JavaException.
class AndroidJavaProxy
{
public:
    explicit AndroidJavaProxy(std::string javaInterface) : _javaInterface(std::move(javaInterface)) {}
    virtual ~AndroidJavaProxy() = default;
    const std::string& javaInterface() const { return _javaInterface; }

    /// Safe from any thread.
    virtual JavaValue Invoke(const std::string& methodName, const JavaArgs& args);

protected:
    void AddMethod(const std::string& methodName, std::function<JavaValue(const JavaArgs& args)> method);

private:
    std::string _javaInterface;
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<std::function<JavaValue(const JavaArgs&)>>> _methods;
};

}  // namespace Engine
