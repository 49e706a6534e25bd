// Small stand-ins for the class library the packer is written against: the root class, the
// exception family that the driver catches in one place, and nothing more.
#ifndef PACKER_CLASS_LIBRARY_H
#define PACKER_CLASS_LIBRARY_H

// Root of the walkers and of the exceptions. It offers no services of its own; the walkers only
// need a common base with a virtual destructor.
class CObject {
  public:
    virtual ~CObject() = default;

  protected:
    CObject() = default;
};

// Base of every failure that travels up to the driver. Exceptions are thrown and caught by value
// (catch by const reference), so nothing has to be deleted by the catcher.
class CException : public CObject {
  protected:
    CException() = default;
};

// Thrown by a per-file action after a failed rename or a failed single-file routine; the action
// has already printed what there is to say.
class CUserException : public CException {};

// A failed read or write, a full disk, or a failure to set times or attributes.
class CFileException : public CException {
  public:
    enum Cause { generic, endOfFile, diskFull, accessDenied };

    explicit CFileException(Cause cause, unsigned long osError = 0)
        : m_cause(cause), m_dwOsError(osError) {}

    Cause m_cause;
    unsigned long m_dwOsError;
};

// The end of the file came while a header was being read.
class CArchiveException : public CException {
  public:
    enum Cause { generic, endOfFile };

    explicit CArchiveException(Cause cause) : m_cause(cause) {}

    Cause m_cause;
};

// Memory could not be obtained.
class CMemoryException : public CException {};

#endif
