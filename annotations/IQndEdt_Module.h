// A plug-in module of the editor: made by its factory (which hands it the service hub), initialised
// once, released at shutdown. Its Init creates its tools and handlers and registers them with the
// hub; a module must not look up other modules' tools or handlers during Init.
#pragma once

class IQndEdt_AppServices;

class IQndEdt_Module {
 public:
  virtual const char* GetName() = 0;  // registered 8-bit name
  virtual void SetHost(IQndEdt_AppServices* host) = 0;
  virtual void Release() = 0;  // destroys the module with its tools and handlers
  virtual void SetValue(int) {}  // carried by the interface; nothing calls it
  virtual int Init() = 0;  // the result is not used
  virtual ~IQndEdt_Module() {}
};

// A module factory: the program's instance handle (which the built-in modules ignore) and the hub,
// giving a module that already holds the hub, or null.
typedef IQndEdt_Module* (*QndEdt_ModuleFactory)(void* hInstance, IQndEdt_AppServices* host);
