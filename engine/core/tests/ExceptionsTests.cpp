/*
 * Tests the engine's exception kinds from the side of the code that catches them: the message, the
 * text ExceptionText builds for the logs, and the standard base class each is caught as. A table
 * of throwing lambdas goes through Catch, which turns whatever was raised into three comparable
 * strings. The other cases read the extra data some kinds carry and follow chains of inner errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/Exceptions.h"

using namespace Engine;

namespace
{

// What a handler sees of one error: the text, the name the logs give it, and which standard
// handler catches it.
struct Caught
{
    std::string what;
    std::string text;
    // Which catch clause in Catch took the error, by the name of its class.
    std::string standardBase;
};

// Runs raise and reports the first clause that matches. Order matters: invalid_argument and
// out_of_range derive from logic_error, so a logic_error clause placed first would take them both.
// Errors outside these four classes leave the function uncaught.
Caught Catch(const std::function<void()>& raise)
{
    try
    {
        raise();
    }
    catch (const std::invalid_argument& e)
    {
        return {e.what(), ExceptionText(e), "invalid_argument"};
    }
    catch (const std::out_of_range& e)
    {
        return {e.what(), ExceptionText(e), "out_of_range"};
    }
    catch (const std::logic_error& e)
    {
        return {e.what(), ExceptionText(e), "logic_error"};
    }
    catch (const std::runtime_error& e)
    {
        return {e.what(), ExceptionText(e), "runtime_error"};
    }
    // Reached only when raise returns normally. No row expects this text, so a lambda that fails
    // to throw shows up as a mismatch.
    return {"(nothing raised)", "", ""};
}

}  // namespace

// The texts callers see and the standard handlers that catch each kind; the areas that used to
// define these kinds themselves rely on both.
TEST(Exceptions, EveryKindKeepsItsTextAndItsStandardBase)
{
    // Naming a parameter does not change the text by itself: the first row passes "value" and gets
    // no suffix, while WithParameter writes it into the message. ArgumentNullException takes just
    // the name and builds the whole sentence. An error that is not of an engine kind is logged
    // under the plain name "Exception".
    const struct
    {
        const char* name;
        std::function<void()> raise;
        Caught expected;
    } cases[] = {
        {"argument", [] { throw ArgumentException("The file size must be non-zero.", "value"); },
         {"The file size must be non-zero.", "ArgumentException: The file size must be non-zero.", "invalid_argument"}},
        {"argument naming its parameter",
         [] { throw ArgumentException(ArgumentException::WithParameter("input cannot be empty", "input"), "input"); },
         {"input cannot be empty (Parameter 'input')", "ArgumentException: input cannot be empty (Parameter 'input')",
          "invalid_argument"}},
        {"null argument", [] { throw ArgumentNullException("first"); },
         {"Value cannot be null. (Parameter 'first')", "ArgumentNullException: Value cannot be null. (Parameter 'first')",
          "invalid_argument"}},
        {"format", [] { throw FormatException("Input string was not in a correct format: 'x'"); },
         {"Input string was not in a correct format: 'x'", "FormatException: Input string was not in a correct format: 'x'",
          "runtime_error"}},
        {"key by message", [] { throw KeyNotFoundException("Could not find a value for the key 'nope'"); },
         {"Could not find a value for the key 'nope'", "KeyNotFoundException: Could not find a value for the key 'nope'",
          "out_of_range"}},
        {"key by key", [] { throw KeyNotFoundException::ForKey("7"); },
         {"The given key '7' was not present in the dictionary.",
          "KeyNotFoundException: The given key '7' was not present in the dictionary.", "out_of_range"}},
        {"file", [] { throw FileNotFoundException("Expected to find a path at the path 'p'", "p"); },
         {"Expected to find a path at the path 'p'", "FileNotFoundException: Expected to find a path at the path 'p'",
          "runtime_error"}},
        {"not implemented", [] { throw NotImplementedException("Sounds are only loaded from the web"); },
         {"Sounds are only loaded from the web", "NotImplementedException: Sounds are only loaded from the web",
          "logic_error"}},
        {"no named kind", [] { throw std::runtime_error("boom"); }, {"boom", "Exception: boom", "runtime_error"}},
    };
    for (const auto& c : cases)
    {
        const Caught caught = Catch(c.raise);
        EXPECT_EQ(caught.what, c.expected.what) << c.name;
        EXPECT_EQ(caught.text, c.expected.text) << c.name;
        EXPECT_EQ(caught.standardBase, c.expected.standardBase) << c.name;
    }
}

TEST(Exceptions, ArgumentsNameTheirParameterAndFilesAreIOFailuresOfKindNotFound)
{
    const ArgumentNullException null("hash");
    EXPECT_EQ(null.ParamName(), "hash");
    const ArgumentException& asArgument = null;
    // Asked through a base reference, the name is still that of the actual type. ExceptionText
    // depends on this, since Catch hands it only standard base references.
    EXPECT_STREQ(asArgument.TypeName(), "ArgumentNullException");

    const FileNotFoundException missing("gone", "/tmp/gone");
    const IOException& io = missing;
    // The kind comes from the exception type itself; the constructor was given just a message and
    // a path.
    EXPECT_EQ(io.Kind(), IOErrorKind::NotFound);
    EXPECT_TRUE(io.IsIO());
    EXPECT_EQ(io.Path(), "/tmp/gone");
}

// The text of an error follows its causes; a cause that is no standard error ends the chain.
TEST(Exceptions, TheTextFollowsTheInnerErrors)
{
    // Built from the inside out, because each error takes its cause when it is constructed.
    // ExceptionText then walks from the outermost to the innermost and joins the three with " --->
    // ".
    const auto innermost = std::make_exception_ptr(KeyNotFoundException::ForKey("b1"));
    const auto middle = std::make_exception_ptr(FormatException("Invalid refId for brick: -1", innermost));
    const FormatException outer("Failed to read the model", middle);
    EXPECT_EQ(ExceptionText(outer),
              "FormatException: Failed to read the model ---> FormatException: Invalid refId for brick: -1 ---> "
              "KeyNotFoundException: The given key 'b1' was not present in the dictionary.");
    // Gives the direct cause only. Two exception_ptr values are equal when they refer to the same
    // exception object, so this checks identity, not text.
    EXPECT_EQ(outer.InnerException(), middle);

    // Any type can be thrown in C++. An int has no what(), so the chain ends with a fixed text.
    const FormatException odd("odd", std::make_exception_ptr(42));
    EXPECT_EQ(ExceptionText(odd), "FormatException: odd ---> unknown error");
    EXPECT_EQ(ExceptionText(std::logic_error("plain")), "Exception: plain");
}
