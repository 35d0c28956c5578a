/*
 * Resolves Java-style calls by name without a Java VM. JavaRegistry maps class names to
 * definitions, and an AndroidJavaObject looks its definition up once, when built, then sends calls
 * to its instance or, having none, to the static members. AndroidJavaProxy covers the opposite
 * direction, with calls from the Java side into methods added here. Registered functions run
 * outside the locks of this code, so they may call back into it.
 */
#include "engine/scene/java/JavaInterop.h"

namespace Engine
{

namespace
{
struct Registry
{
    std::mutex mutex;
    // Definitions are const and shared, so they can be used after the lock is released.
    std::map<std::string, std::shared_ptr<const JavaClassDefinition>> classes;
};

Registry& State()
{
    static Registry registry;
    return registry;
}
}  // namespace

JavaValue JavaInstance::Call(const std::string& method, const JavaArgs& args)
{
    // Copied under the lock and run after it. The mutex isn't recursive, so a method that used
    // Get, Set or Call on its own instance would otherwise deadlock.
    std::function<JavaValue(const JavaArgs&)> fn;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = methods.find(method);
        if (it == methods.end())
        {
            throw JavaException("java.lang.NoSuchMethodError: " + method);
        }
        fn = it->second;
    }
    return fn(args);
}

JavaValue JavaInstance::Get(const std::string& field)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = fields.find(field);
    if (it == fields.end())
    {
        throw JavaException("java.lang.NoSuchFieldError: " + field);
    }
    return it->second;
}

// Replaces the value along with its type, so a field created as int can become a float. It never
// adds a field.
void JavaInstance::Set(const std::string& field, const JavaValue& value)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = fields.find(field);
    if (it == fields.end())
    {
        throw JavaException("java.lang.NoSuchFieldError: " + field);
    }
    it->second = value;
}

// Registering a name again replaces the definition for later lookups; objects already built keep
// the one they found.
void JavaRegistry::RegisterClass(const std::string& className, JavaClassDefinition definition)
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.classes[className] = std::make_shared<const JavaClassDefinition>(std::move(definition));
}

void JavaRegistry::UnregisterClass(const std::string& className)
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.classes.erase(className);
}

bool JavaRegistry::HasClass(const std::string& className)
{
    return Find(className) != nullptr;
}

// The returned pointer keeps the definition alive even if the class is unregistered meanwhile. An
// unknown name gives null.
std::shared_ptr<const JavaClassDefinition> JavaRegistry::Find(const std::string& className)
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.classes.find(className);
    return it == s.classes.end() ? nullptr : it->second;
}

void JavaRegistry::Reset()
{
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.classes.clear();
}

AndroidJavaObject::AndroidJavaObject(WithArgs, const std::string& className, const JavaArgs& args)
    : _className(className), _class(JavaRegistry::Find(className))
{
    if (_class == nullptr)
    {
        throw JavaException("java.lang.ClassNotFoundException: " + className);
    }
    // A definition may leave construct empty; such a class offers its static members and can still
    // be wrapped.
    if (!_class->construct)
    {
        throw JavaException("java.lang.NoSuchMethodError: no constructor of " + className);
    }
    _instance = _class->construct(args);
}

// Runs no constructor and leaves the instance null, which marks a class object.
AndroidJavaObject::AndroidJavaObject(const std::string& className, ClassOnly)
    : _className(className), _class(JavaRegistry::Find(className))
{
    if (_class == nullptr)
    {
        throw JavaException("java.lang.ClassNotFoundException: " + className);
    }
}

std::shared_ptr<AndroidJavaObject> AndroidJavaObject::Wrap(const std::string& className,
                                                           std::shared_ptr<IJavaInstance> instance)
{
    // The constructor is protected, so std::make_shared couldn't reach it. An unregistered class
    // name throws here.
    auto object = std::shared_ptr<AndroidJavaObject>(new AndroidJavaObject(className, ClassOnly{}));
    object->_instance = std::move(instance);
    return object;
}

JavaValue AndroidJavaObject::CallValue(const std::string& method, const JavaArgs& args)
{
    // Without an instance the call falls back to the static methods, which is how AndroidJavaClass
    // answers Call.
    if (_instance == nullptr)
    {
        return CallStaticValue(method, args);
    }
    return _instance->Call(method, args);
}

JavaValue AndroidJavaObject::CallStaticValue(const std::string& method, const JavaArgs& args)
{
    // Both constructors throw when the class isn't found, so _class is never null here.
    auto it = _class->staticMethods.find(method);
    if (it == _class->staticMethods.end())
    {
        throw JavaException("java.lang.NoSuchMethodError: " + method);
    }
    return it->second(args);
}

JavaValue AndroidJavaObject::GetValue(const std::string& field)
{
    if (_instance == nullptr)
    {
        return GetStaticValue(field);
    }
    return _instance->Get(field);
}

JavaValue AndroidJavaObject::GetStaticValue(const std::string& field)
{
    auto it = _class->staticFields.find(field);
    if (it == _class->staticFields.end())
    {
        throw JavaException("java.lang.NoSuchFieldError: " + field);
    }
    // Static fields are stored as functions, so the value is computed anew at each read.
    return it->second();
}

void AndroidJavaObject::SetValue(const std::string& field, const JavaValue& value)
{
    // Static fields have no setter, so writing to a class object fails for any name.
    if (_instance == nullptr)
    {
        throw JavaException("java.lang.NoSuchFieldError: " + field);
    }
    _instance->Set(field, value);
}

JavaValue AndroidJavaProxy::Invoke(const std::string& methodName, const JavaArgs& args)
{
    // Sharing the function keeps it alive through the call, even if AddMethod replaces the entry
    // on another thread.
    std::shared_ptr<std::function<JavaValue(const JavaArgs&)>> method;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _methods.find(methodName);
        if (it != _methods.end())
        {
            method = it->second;
        }
    }
    if (method == nullptr)
    {
        throw JavaException("java.lang.NoSuchMethodError: " + _javaInterface + "." + methodName);
    }
    return (*method)(args);
}

void AndroidJavaProxy::AddMethod(const std::string& methodName, std::function<JavaValue(const JavaArgs& args)> method)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Stores a new function object instead of assigning into the old one, so a call in progress is
    // undisturbed.
    _methods[methodName] = std::make_shared<std::function<JavaValue(const JavaArgs&)>>(std::move(method));
}

}  // namespace Engine
