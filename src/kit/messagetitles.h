#pragma once

#include "kit/languages.h"

// The fixed titles of the messages (BVMsg::shownTitle), which code without a
// window also puts at the head of the errors it returns.
namespace MessageTitles {

// "$$" stands for the error code.
inline constexpr Languages::Text Cons_CreateDB{u"BVMsg.Cons_CreateDB", u"Création de la base de données"};
inline constexpr Languages::Text Cons_CreateNewDB{u"BVMsg.Cons_CreateNewDB",
                                                  u"Création d'une nouvelle base de données"};
inline constexpr Languages::Text Cons_OpenDBError{u"BVMsg.Cons_OpenDBError",
                                                  u"Erreur à l'ouverture de la base de données :"};
inline constexpr Languages::Text Cons_UpdateDBError{u"BVMsg.Cons_UpdateDBError",
                                                    u"Erreur lors de la mise à jour de la base de données :"};
inline constexpr Languages::Text Cons_UpdateIndexError{u"BVMsg.Cons_UpdateIndexError",
                                                       u"Erreur lors de la mise à jour de l'index :"};
inline constexpr Languages::Text Cons_DBFolderError{u"BVMsg.Cons_DBFolderError",
                                                    u"Erreur ($$) d'accès au dossier des bases de données :"};
inline constexpr Languages::Text Cons_DestDoesNotExist{u"BVMsg.Cons_DestDoesNotExist", u"Destination introuvable"};
inline constexpr Languages::Text Cons_FileNotFound{u"BVMsg.Cons_FileNotFound", u"Fichier introuvable"};
inline constexpr Languages::Text Cons_AccessDenied{u"BVMsg.Cons_AccessDenied", u"Accès refusé"};
inline constexpr Languages::Text Cons_NotEnoughMemory{u"BVMsg.Cons_NotEnoughMemory", u"Mémoire insuffisante"};
inline constexpr Languages::Text Cons_FileInUse{u"BVMsg.Cons_FileInUse", u"Fichier en cours d'utilisation"};
inline constexpr Languages::Text Cons_InvalidName{u"BVMsg.Cons_InvalidName", u"Nom non valide"};
// The title of a file error no other title names: what failed, in words,
// before the code.
inline constexpr Languages::Text Cons_ErrorCode{u"BVMsg.Cons_ErrorCode", u"Erreur de fichier (code $$)"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_CreateDB, Cons_CreateNewDB, Cons_OpenDBError, Cons_UpdateDBError,
    Cons_UpdateIndexError, Cons_DBFolderError, Cons_DestDoesNotExist, Cons_FileNotFound, Cons_AccessDenied,
    Cons_NotEnoughMemory, Cons_FileInUse, Cons_InvalidName, Cons_ErrorCode};

} // namespace MessageTitles
