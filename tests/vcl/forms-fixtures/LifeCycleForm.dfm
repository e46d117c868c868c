object LifeCycleForm: TLifeCycleForm
  BorderStyle = bsNone
  Caption = 'Life cycle'
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  object lblOwned: TLabel
    Caption = 'owned by the form'
  end
end
