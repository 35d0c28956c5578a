#pragma once
// A general tree of values: each node holds one value, a link to its parent and an ordered
// list of children. Insertion checks for cycles; traversals are computed from the current
// links at each call. Nodes are shared objects (Node<T>::Create); a parent owns its
// children, and the parent link does not own. Equality of nodes is identity.
#include <cstddef>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modelsdk/Cache/CacheExceptions.h"

namespace VEXO::ModelSDK
{
template <class T>
class Node : public std::enable_shared_from_this<Node<T>>
{
    struct Token
    {
    };

public:
    using Ptr = std::shared_ptr<Node<T>>;

    Node(Token, T value) : Value(std::move(value)) {}
    static Ptr Create(T value) { return std::make_shared<Node<T>>(Token{}, std::move(value)); }
    // Children that outlive their parent (held elsewhere) become roots instead of keeping a link
    // to a node that is gone.
    // The subtree goes node by node, not a frame a level, so that a deep tree does not run out
    // of stack.
    ~Node()
    {
        std::vector<Ptr> going = std::move(_children);
        for (const auto& child : going)
            child->_parent = nullptr;
        while (!going.empty())
        {
            Ptr node = std::move(going.back());
            going.pop_back();
            // Held only here, the node goes now: its children first come out into the list (and
            // become roots), so that it has none left to destroy. Held elsewhere, it keeps them.
            if (node.use_count() == 1)
            {
                for (auto& child : node->_children)
                {
                    child->_parent = nullptr;
                    going.push_back(std::move(child));
                }
                node->_children.clear();
            }
        }
    }

    T Value;

    Node* Parent() const { return _parent; }
    bool IsRoot() const { return _parent == nullptr; }

    // The child at a position; throws std::out_of_range outside the list.
    Node& operator[](std::size_t index) const { return *_children.at(index); }

    // Attaches a root node as a child at `index` (0 to the number of children; -1 appends).
    Ptr Add(Ptr childNode, int index = -1)
    {
        if (!childNode)
            throw Engine::ArgumentNullException("childNode");
        if (index < -1)
            throw Engine::ArgumentException("The index can not be lower then -1", "");
        if (index > static_cast<int>(_children.size()))
            throw Engine::ArgumentException(
                "The index (" + std::to_string(index) +
                    ") can not be higher then the number of children. Use the AddChild() method without an index to "
                    "add at the end",
                "");
        if (!childNode->IsRoot())
            throw Engine::ArgumentException(
                "The child node with value [" + childNode->ToString() + "] can not be added because it is not a root node.",
                "");
        if (childNode.get() == Root())
            throw Engine::ArgumentException(
                "The child node with value [" + childNode->ToString() + "] is the rootnode of the parent.", "");
        for (Node* n : childNode->SelfAndDescendants())
            if (n == this)
                throw Engine::ArgumentException(
                    "The childnode with value [" + childNode->ToString() +
                        "] can not be added to itself or its descendants.",
                    "");
        childNode->_parent = this;
        if (index == -1)
            _children.push_back(childNode);
        else
            _children.insert(_children.begin() + index, childNode);
        return childNode;
    }
    Ptr Add(T value, int index = -1) { return Add(Create(std::move(value)), index); }

    Ptr AddFirstChild(Ptr childNode) { return Add(std::move(childNode), 0); }
    Ptr AddFirstChild(T value) { return Add(Create(std::move(value)), 0); }

    // Makes the node the first (last) child of this node's parent.
    Ptr AddFirstSibling(Ptr node) { return RequireParent().Add(std::move(node), 0); }
    Ptr AddFirstSibling(T value) { return AddFirstSibling(Create(std::move(value))); }
    Ptr AddLastSibling(Ptr node) { return RequireParent().Add(std::move(node), -1); }
    Ptr AddLastSibling(T value) { return AddLastSibling(Create(std::move(value))); }

    // Makes this node the last child of `parentNode`; returns the parent.
    Ptr AddParent(Ptr parentNode)
    {
        if (!parentNode)
            throw Engine::ArgumentNullException("parentNode");
        if (!IsRoot())
            throw Engine::ArgumentException("This node [" + ToString() + "] already has a parent",
                                                      "parentNode");
        parentNode->Add(this->shared_from_this(), -1);
        return parentNode;
    }
    Ptr AddParent(T value) { return AddParent(Create(std::move(value))); }

    // Detaches the node (with its subtree) from its parent.
    void Disconnect()
    {
        if (IsRoot())
            throw std::logic_error("The root node [" + ToString() + "] can not get disconnected from a parent.");
        auto keepAlive = this->shared_from_this();
        auto& siblings = _parent->_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == this)
            {
                siblings.erase(it);
                break;
            }
        _parent = nullptr;
    }

    const std::vector<Ptr>& Children() const { return _children; }
    std::vector<T> Values() const
    {
        std::vector<T> out;
        for (const auto& c : _children)
            out.push_back(c->Value);
        return out;
    }

    std::vector<Node*> Ancestors() const
    {
        std::vector<Node*> out;
        for (Node* p = _parent; p; p = p->_parent)
            out.push_back(p);
        return out;
    }
    std::vector<Node*> SelfAndAncestors()
    {
        std::vector<Node*> out{this};
        for (Node* p : Ancestors())
            out.push_back(p);
        return out;
    }
    std::vector<Node*> SelfAndChildren()
    {
        std::vector<Node*> out{this};
        for (const auto& c : _children)
            out.push_back(c.get());
        return out;
    }
    std::vector<Node*> SelfAndDescendants()
    {
        std::vector<Node*> out;
        CollectDescendants(this, out);
        return out;
    }
    std::vector<Node*> Descendants()
    {
        auto all = SelfAndDescendants();
        all.erase(all.begin());
        return all;
    }
    std::vector<Node*> SelfAndSiblings()
    {
        if (IsRoot())
            return {this};
        std::vector<Node*> out;
        for (const auto& c : _parent->_children)
            out.push_back(c.get());
        return out;
    }
    std::vector<Node*> Siblings()
    {
        std::vector<Node*> out;
        for (Node* n : SelfAndSiblings())
            if (n != this)
                out.push_back(n);
        return out;
    }
    Node* Root()
    {
        Node* n = this;
        while (n->_parent)
            n = n->_parent;
        return n;
    }
    int Level() const
    {
        int level = 0;
        for (Node* p = _parent; p; p = p->_parent)
            ++level;
        return level;
    }
    std::vector<Node*> All() { return Root()->SelfAndDescendants(); }
    std::vector<Node*> GetNodesAtLevel(int level)
    {
        std::vector<Node*> out;
        if (level >= 0)
            CollectAtLevel(Root(), level, out);
        return out;
    }
    std::vector<Node*> SelfAndSameLevel() { return GetNodesAtLevel(Level()); }
    std::vector<Node*> SameLevel()
    {
        std::vector<Node*> out;
        for (Node* n : SelfAndSameLevel())
            if (n != this)
                out.push_back(n);
        return out;
    }

    // The value's text.
    std::string ToString() const
    {
        if constexpr (std::is_convertible_v<const T&, std::string>)
            return std::string(Value);
        else
        {
            std::ostringstream os;
            os << Value;
            return os.str();
        }
    }

private:
    Node& RequireParent()
    {
        if (IsRoot())
            throw std::logic_error("The root node [" + ToString() + "] has no parent to add siblings to.");
        return *_parent;
    }
    // Depth first, parents before children, with a list of its own instead of a frame a level.
    static void CollectDescendants(Node* n, std::vector<Node*>& out)
    {
        std::vector<Node*> next{n};
        while (!next.empty())
        {
            Node* node = next.back();
            next.pop_back();
            out.push_back(node);
            for (auto it = node->_children.rbegin(); it != node->_children.rend(); ++it)
                next.push_back(it->get());
        }
    }
    // Left to right, with a list of its own instead of a frame a level; `n` is at level 0.
    static void CollectAtLevel(Node* n, int level, std::vector<Node*>& out)
    {
        std::vector<std::pair<Node*, int>> next{{n, 0}};
        while (!next.empty())
        {
            const auto [node, nodeLevel] = next.back();
            next.pop_back();
            if (nodeLevel == level)
            {
                out.push_back(node);
                continue;
            }
            for (auto it = node->_children.rbegin(); it != node->_children.rend(); ++it)
                next.emplace_back(it->get(), nodeLevel + 1);
        }
    }

    Node* _parent = nullptr;
    std::vector<Ptr> _children;
};
}  // namespace VEXO::ModelSDK
