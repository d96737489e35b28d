// The link by which a root transform sits in its scene's list of roots, and the list's head
// the scene keeps. Main thread.
#pragma once

class Transform;

// A root transform's link in its scene's list of roots. The scene holds the list's head (a
// link with no owner); the list is circular through the head, and an unlinked link points
// nowhere.
struct TransformRootLink
{
    TransformRootLink* previous = nullptr;
    TransformRootLink* next = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    // Makes this link an empty list's head.
    void MakeHead()
    {
        previous = this;
        next = this;
    }
    bool IsEmptyHead() const { return next == this; }
    void InsertAfter(TransformRootLink& where)
    {
        previous = &where;
        next = where.next;
        where.next->previous = this;
        where.next = this;
    }
    void Unlink()
    {
        if (!IsLinked())
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
};
