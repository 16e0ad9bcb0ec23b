// A private member of a class of the XML library, reached by a pointer to it: an explicit
// instantiation may name what no other code may. QV_PRIVATE_MEMBER(Tag, Class, Type, member)
// makes Get(Tag()) the pointer to Class::member (of type Type); in a source file, once per member,
// outside any namespace (Tag names one member of one class in the whole program).
#pragma once

template <typename Tag, typename Tag::type Member> struct QvPrivateMember {
    friend typename Tag::type Get(Tag) { return Member; }
};

#define QV_PRIVATE_MEMBER(Tag, Class, Type, member)                                                          \
    struct Tag {                                                                                             \
        using type = Type Class::*;                                                                          \
        friend type Get(Tag);                                                                                \
    };                                                                                                       \
    template struct QvPrivateMember<Tag, &Class::member>
